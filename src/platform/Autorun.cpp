/*
 * Manages the XDG autostart desktop entry: builds the quoted Exec command, reads the current Exec
 * value back, and writes or deletes the entry. Writes go through WriteFileAtomically without sync.
 */
#include "platform/Autorun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/AtomicFile.h"

namespace zefo {

QString AutorunEntryPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/zefo.desktop");
}

QString AutorunCommand(const QString& executablePath) {
  // Inside double quotes a desktop entry escapes these four characters.
  QString quoted;
  // Example: the path /opt/a$b becomes "/opt/a\$b" -autostart -tray.
  for (const QChar c : executablePath) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  return QLatin1Char('"') + quoted + QStringLiteral("\" -autostart -tray");
}

QString ReadAutorunCommand() {
  QFile f(AutorunEntryPath());
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    // The first Exec= line wins; mid(5) drops the "Exec=" key.
    if (line.startsWith(QLatin1String("Exec="))) return line.mid(5);
  }
  return QString();
}

bool SetRunOnStartupEntry(bool on, const QString& executablePath) {
  const QString path = AutorunEntryPath();
  // Turning off succeeds when the file is already missing.
  if (!on) return !QFileInfo::exists(path) || QFile::remove(path);

  const QString command = AutorunCommand(executablePath);
  // An entry whose command already matches is not rewritten.
  if (ReadAutorunCommand().compare(command, Qt::CaseInsensitive) == 0) return true;
  // The autostart directory may not exist yet on a fresh account.
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  const QString text = QStringLiteral(
                           "[Desktop Entry]\nType=Application\nName=Zefo\nExec=%1\n"
                           "X-GNOME-Autostart-enabled=true\n")
                           .arg(command);
  return WriteFileAtomically(path, text.toUtf8(), TSync::No);
}

}  // namespace zefo
