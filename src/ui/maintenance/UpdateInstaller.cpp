/*
 * Writes, measures and starts the installer of a self-update. A download streams through
 * TInstallerSink, which hashes each piece as it goes to an atomic writer and commits the file only
 * in Finish; any failure removes the file at the path. CheckInstaller compares a TFileDigest, from
 * the sink or from DigestOfFile reading the file back, with the announced length and digest.
 * RunInstaller starts the file detached through a TLauncher, working in the installer's folder,
 * with arguments naming the client's folder.
 */
#include "ui/maintenance/UpdateInstaller.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/AtomicFile.h"
#include "platform/ProcessLauncher.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"

namespace zefo {
namespace {

// Piece size for reading a file back: a 2.5 MiB file is read as 1, 1 and 0.5 MiB, then an empty
// read ends the loop.
constexpr qint64 kDigestPiece = 1024 * 1024;

}  // namespace

TFileDigest DigestOf(const QByteArray& data) {
  return {true, data.size(),
          QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex())};
}

TFileDigest DigestOfFile(const QString& path) {
  TFileDigest digest;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return digest;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (;;) {
    const QByteArray piece = f.read(kDigestPiece);
    // A read error leaves readable false, so a partly read file always fails CheckInstaller as
    // Unreadable.
    if (f.error() != QFileDevice::NoError) return digest;
    if (piece.isEmpty()) break;
    hash.addData(piece);
    digest.size += piece.size();
  }
  digest.readable = true;
  digest.sha256 = QString::fromLatin1(hash.result().toHex());
  return digest;
}

bool IsSha256Text(const QString& text) {
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  return hex.match(text.trimmed()).hasMatch();
}

TInstallerCheck CheckInstaller(const TFileDigest& file, int64_t announcedTotal, bool sha256Given,
                               const QString& sha256) {
  // The reply's digest is judged before the file, so a malformed digest is reported even when the
  // file cannot be read.
  if (sha256Given && !IsSha256Text(sha256)) return TInstallerCheck::NotADigest;
  if (!file.readable) return TInstallerCheck::Unreadable;
  if (file.size == 0) return TInstallerCheck::Empty;
  // An announcedTotal of zero or below means no length was announced and skips this test.
  if (announcedTotal > 0 && file.size != announcedTotal) return TInstallerCheck::LengthMismatch;
  // The reply's digest is trimmed and compared case-insensitively, so " ABC…" matches the
  // lower-case hex that was measured.
  if (sha256Given && file.sha256.compare(sha256.trimmed(), Qt::CaseInsensitive) != 0)
    return TInstallerCheck::DigestMismatch;
  return TInstallerCheck::Ok;
}

QString InstallerCheckText(TInstallerCheck check) {
  switch (check) {
    case TInstallerCheck::Ok:
      return QStringLiteral("ok");
    case TInstallerCheck::Empty:
      return QStringLiteral("nothing was received");
    case TInstallerCheck::LengthMismatch:
      return QStringLiteral("the length differs from the announced one");
    case TInstallerCheck::DigestMismatch:
      return QStringLiteral("the SHA-256 digest differs from the version reply's");
    case TInstallerCheck::NotADigest:
      return QStringLiteral("the version reply's SHA-256 digest is not 64 hexadecimal digits");
    case TInstallerCheck::Unreadable:
      return QStringLiteral("the file cannot be read");
  }
  return QString();
}

QString InstallerPath() { return GetAppDataDir() + kInstallerFileName; }

QString InstallerFolder(const QString& file) {
  QString folder = QFileInfo(file).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QString ClientFolder() { return ExecutableDir(); }

void RemoveInstaller(const QString& path) {
  if (QFileInfo::exists(path) && !QFile::remove(path))
    LogError(QStringLiteral("RemoveInstaller: %1 could not be removed").arg(path));
}

TInstallerSink::TInstallerSink(const QString& path) : FPath(path) {}

TInstallerSink::~TInstallerSink() = default;

// FSha256 is set only by a successful Finish and cleared by every failure, so readable here means
// the file was committed whole.
TFileDigest TInstallerSink::Written() const { return {!FSha256.isEmpty(), FSize, FSha256}; }

// Drops writer and hash, then removes whatever is at FPath; returning false lets each step return
// its result directly.
bool TInstallerSink::Fail(const QString& why) {
  FError = why;
  FFile.reset();
  FHash.reset();
  FSha256.clear();
  RemoveInstaller(FPath);
  return false;
}

bool TInstallerSink::Open() {
  // An old installer of that name goes first, whatever it was.
  if (QFileInfo::exists(FPath) && !QFile::remove(FPath))
    return Fail(QStringLiteral("the old file could not be removed"));
  // A fresh writer and hash for each Open, so a sink opened again counts from zero bytes.
  FFile = std::make_unique<TAtomicFileWriter>(FPath);
  FHash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
  FSize = 0;
  FSha256.clear();
  QString error;
  if (!FFile->Open(&error)) return Fail(error);
  return true;
}

bool TInstallerSink::Write(const char* data, size_t size) {
  // A Cancel from another thread is seen at the next piece, which aborts the transfer and removes
  // the file.
  if (FCancelled) return Fail(QStringLiteral("cancelled"));
  QString error;
  if (!FFile || !FFile->Write(data, static_cast<qint64>(size), &error)) return Fail(error);
  FHash->addData(QByteArrayView(data, static_cast<qsizetype>(size)));
  FSize += static_cast<int64_t>(size);
  return true;
}

bool TInstallerSink::Finish(bool transferOk) {
  // No writer means Open failed or an earlier step already failed and cleaned up, so there is
  // nothing to finish.
  if (!FFile) return false;
  if (FCancelled) return Fail(QStringLiteral("cancelled"));
  if (!transferOk) return Fail(QStringLiteral("the transfer did not complete"));
  QString error;
  if (!FFile->Commit(TSync::No, &error)) return Fail(error);
  FFile.reset();
  // Set on the committed file at FPath; if it fails, Fail still removes that file.
  if (!QFile::setPermissions(FPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return Fail(QStringLiteral("its permissions could not be set"));
  FSha256 = QString::fromLatin1(FHash->result().toHex());
  FHash.reset();
  return true;
}

bool SaveInstaller(const QString& path, const QByteArray& data, QString* error) {
  TInstallerSink sink(path);
  // Each step runs only if the one before succeeded, and a failing step has already removed the
  // file.
  const bool saved =
      sink.Open() && sink.Write(data.constData(), static_cast<size_t>(data.size())) && sink.Finish(true);
  if (!saved && error) *error = sink.Error();
  return saved;
}

QStringList InstallerArguments(const QString& clientFolder) {
  return {QStringLiteral("/verysilent"), QStringLiteral("/update"), QStringLiteral("/dir=") + clientFolder};
}

QString InstallerCommandLine(const QString& file, const QString& clientFolder) {
  // Only for the log; the start itself passes InstallerArguments as a list and needs no quoting.
  return QStringLiteral("\"%1\"  /verysilent /update \"/dir=%2\"").arg(file, clientFolder);
}

TLauncher PlatformLauncher() {
  return [](const QString& program, const QStringList& args, const QString& workDir) {
    QString error;
    if (StartDetachedProcess(program, args, workDir, &error)) return true;
    LogError(QStringLiteral("RunInstaller: %1 could not be started: %2").arg(program, error));
    return false;
  };
}

bool RunInstaller(const QString& file, const TLauncher& launcher, const QString& clientFolder) {
  LogHigh(QStringLiteral("RunInstaller: ") + InstallerCommandLine(file, clientFolder));
  // An empty launcher falls back to PlatformLauncher, which logs a start that fails.
  const TLauncher& start = launcher ? launcher : PlatformLauncher();
  return start(file, InstallerArguments(clientFolder), InstallerFolder(file));
}

}  // namespace zefo
