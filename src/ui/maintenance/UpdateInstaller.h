#pragma once
// The installer of a self-update: streamed to disk owner-only in the data
// folder, checked before it is trusted and again right before it is
// started, and started with the arguments the installer takes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "data/store/Downloader.h"

class QCryptographicHash;

namespace zefo {

class TAtomicFileWriter;

// The name the service's installers carry, in the data folder.
inline const QString kInstallerFileName = QStringLiteral("Zefo升级安装.exe");

// Largest installer taken. Installers are streamed to disk, so they are not
// bound by the cap of downloads held in memory (posters, avatars).
inline constexpr int64_t kInstallerMaxBytes = 512LL * 1024 * 1024;

enum class TInstallerCheck {
  Ok,
  Empty,           // a failed transfer completes with nothing
  LengthMismatch,  // fewer (or more) bytes than the transfer announced
  DigestMismatch,  // not the file the version reply describes
  NotADigest,      // the reply's digest is not 64 hexadecimal digits
  Unreadable,      // the file cannot be read back
};

// A file's length and SHA-256 (lower-case hex), as measured.
struct TFileDigest {
  bool readable = false;
  int64_t size = 0;
  QString sha256;
};
TFileDigest DigestOf(const QByteArray& data);
// Read in pieces: an installer is never held in memory whole.
TFileDigest DigestOfFile(const QString& path);

// 64 hexadecimal digits, any case, surrounding blanks allowed.
bool IsSha256Text(const QString& text);

// A finished download of the installer: readable, not empty, of the
// announced length when one was announced (announcedTotal > 0), and, when
// the version reply gives a digest (sha256Given), a digest of 64 hex digits
// that matches.
[[nodiscard]] TInstallerCheck CheckInstaller(const TFileDigest& file, int64_t announcedTotal,
                                             bool sha256Given, const QString& sha256);
QString InstallerCheckText(TInstallerCheck check);

// GetAppDataDir() + kInstallerFileName.
QString InstallerPath();
// The installer's folder with its trailing separator.
QString InstallerFolder(const QString& file);
// The folder the client runs from (the executable's), with its trailing
// separator: where an update installs, so the autostart entry and the next
// start find the new client.
QString ClientFolder();

// Where a streamed installer download goes: beside path while it arrives,
// then in its place, executable and readable by the user only. An old file
// at path goes when it is opened, and a transfer that did not arrive whole
// leaves nothing there, so a stale or cut-off installer is never started.
class TInstallerSink : public IDownloadSink {
 public:
  explicit TInstallerSink(const QString& path);
  ~TInstallerSink() override;

  bool Open() override;
  bool Write(const char* data, size_t size) override;
  bool Finish(bool transferOk) override;
  // Any thread: nobody wants the file any more; the transfer is aborted at
  // its next piece and nothing is kept.
  void Cancel() { FCancelled = true; }
  // Why the last step failed.
  QString Error() const { return FError; }
  // Length and digest of what was written, taken as it arrived (read once
  // the download has completed).
  TFileDigest Written() const;

 private:
  bool Fail(const QString& why);

  const QString FPath;
  std::unique_ptr<TAtomicFileWriter> FFile;
  std::unique_ptr<QCryptographicHash> FHash;
  int64_t FSize = 0;
  QString FSha256;
  QString FError;
  std::atomic<bool> FCancelled{false};
};

// Replaces any file at path by data the way TInstallerSink does. On failure
// (reason in *error) nothing is left at path.
[[nodiscard]] bool SaveInstaller(const QString& path, const QByteArray& data, QString* error = nullptr);
// Removes a (possibly stale) installer so it can never be started later.
void RemoveInstaller(const QString& path);

// "/verysilent", "/update", "/dir=" + the client's folder.
QStringList InstallerArguments(const QString& clientFolder);
// The same start as one Windows command line, for the log: the file quoted,
// two blanks, the switches, and the folder argument quoted as a whole.
QString InstallerCommandLine(const QString& file, const QString& clientFolder);

// Starts a program detached: program, arguments, working folder. True when
// it started.
using TLauncher =
    std::function<bool(const QString& program, const QStringList& args, const QString& workDir)>;
// The platform's detached start.
TLauncher PlatformLauncher();
// Starts the installer in its own folder through launcher (the platform's
// when empty), to install into clientFolder; the outcome is logged and
// returned.
bool RunInstaller(const QString& file, const TLauncher& launcher = {},
                  const QString& clientFolder = ClientFolder());

}  // namespace zefo
