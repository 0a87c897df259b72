#pragma once
// The installer of a self-update: checking a finished download before it is
// trusted, saving it owner-only in the data folder, and starting it with the
// arguments the installer takes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace zefo {

// The name the service's installers carry, in the data folder.
inline const QString kInstallerFileName = QStringLiteral("Zefo升级安装.exe");

enum class TInstallerCheck {
  Ok,
  Empty,           // a failed transfer completes with nothing
  LengthMismatch,  // fewer (or more) bytes than the transfer announced
  DigestMismatch,  // not the file the version reply describes
};

// A finished download of the installer: not empty, of the announced length
// when one was announced (announcedTotal > 0), and with the reply's SHA-256
// digest (hex, any case) when the reply carries one.
[[nodiscard]] TInstallerCheck CheckInstallerDownload(const QByteArray& data, int64_t announcedTotal,
                                                     const QString& sha256);
QString InstallerCheckText(TInstallerCheck check);

// GetAppDataDir() + kInstallerFileName.
QString InstallerPath();
// The installer's folder with its trailing separator.
QString InstallerFolder(const QString& file);

// Replaces any file at path by data, executable and readable by the user
// only. On failure (reason in *error) nothing is left at path.
[[nodiscard]] bool SaveInstaller(const QString& path, const QByteArray& data, QString* error = nullptr);
// Removes a (possibly stale) installer so it can never be started later.
void RemoveInstaller(const QString& path);

// "/verysilent", "/update", "/dir=" + the installer's folder.
QStringList InstallerArguments(const QString& file);
// The same start as one Windows command line, for the log: the file quoted,
// two blanks, the switches, and the folder argument quoted as a whole.
QString InstallerCommandLine(const QString& file);

// Starts a program detached: program, arguments, working folder. True when
// it started.
using TLauncher =
    std::function<bool(const QString& program, const QStringList& args, const QString& workDir)>;
// The platform's detached start.
TLauncher PlatformLauncher();
// Starts the installer in its own folder through launcher (the platform's
// when empty); the outcome is logged and returned.
bool RunInstaller(const QString& file, const TLauncher& launcher = {});

}  // namespace zefo
