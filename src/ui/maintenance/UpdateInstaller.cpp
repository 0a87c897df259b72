#include "ui/maintenance/UpdateInstaller.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "platform/AtomicFile.h"
#include "platform/ProcessLauncher.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"

namespace zefo {

TInstallerCheck CheckInstallerDownload(const QByteArray& data, int64_t announcedTotal,
                                       const QString& sha256) {
  if (data.isEmpty()) return TInstallerCheck::Empty;
  if (announcedTotal > 0 && data.size() != announcedTotal) return TInstallerCheck::LengthMismatch;
  const QString expected = sha256.trimmed();
  if (!expected.isEmpty()) {
    const QString actual =
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    if (actual.compare(expected, Qt::CaseInsensitive) != 0) return TInstallerCheck::DigestMismatch;
  }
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
  }
  return QString();
}

QString InstallerPath() { return GetAppDataDir() + kInstallerFileName; }

QString InstallerFolder(const QString& file) {
  QString folder = QFileInfo(file).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

void RemoveInstaller(const QString& path) {
  if (QFileInfo::exists(path) && !QFile::remove(path))
    LogError(QStringLiteral("RemoveInstaller: %1 could not be removed").arg(path));
}

bool SaveInstaller(const QString& path, const QByteArray& data, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    RemoveInstaller(path);
    return false;
  };
  // An old installer of that name goes first, whatever it was.
  if (QFileInfo::exists(path) && !QFile::remove(path))
    return fail(QStringLiteral("the old file could not be removed"));
  QString reason;
  if (!WriteFileAtomically(path, data, TSync::No, &reason)) return fail(reason);
  if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return fail(QStringLiteral("its permissions could not be set"));
  return true;
}

QStringList InstallerArguments(const QString& file) {
  return {QStringLiteral("/verysilent"), QStringLiteral("/update"),
          QStringLiteral("/dir=") + InstallerFolder(file)};
}

QString InstallerCommandLine(const QString& file) {
  return QStringLiteral("\"%1\"  /verysilent /update \"/dir=%2\"").arg(file, InstallerFolder(file));
}

TLauncher PlatformLauncher() {
  return [](const QString& program, const QStringList& args, const QString& workDir) {
    QString error;
    if (StartDetachedProcess(program, args, workDir, &error)) return true;
    LogError(QStringLiteral("RunInstaller: %1 could not be started: %2").arg(program, error));
    return false;
  };
}

bool RunInstaller(const QString& file, const TLauncher& launcher) {
  LogHigh(QStringLiteral("RunInstaller: ") + InstallerCommandLine(file));
  const TLauncher& start = launcher ? launcher : PlatformLauncher();
  return start(file, InstallerArguments(file), InstallerFolder(file));
}

}  // namespace zefo
