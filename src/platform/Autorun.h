#pragma once
// The start-at-log-on entry: an XDG autostart file
// ($XDG_CONFIG_HOME/autostart/zefo.desktop) whose Exec is the quoted
// executable path followed by " -autostart -tray".

#include <QString>

namespace zefo {

QString AutorunEntryPath();
QString AutorunCommand(const QString& executablePath);
// The Exec value of the entry, or empty when there is none.
QString ReadAutorunCommand();

// On: writes the entry only when its command differs ignoring case. Off:
// deletes it. Failures are swallowed (returns false).
bool SetRunOnStartupEntry(bool on, const QString& executablePath);

}  // namespace zefo
