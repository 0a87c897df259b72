#pragma once
#include <QStringList>
#include <optional>

namespace zefo {

// Private messages between instances and outside programs. The values are
// kept from the window-message protocol; on this platform they travel as
// text requests over the per-user instance channel.
constexpr unsigned WM_CLIENT_UNINSTALL_QUERY = 0x8085;
constexpr unsigned WM_CLIENT_QUIT = 0x8086;
constexpr unsigned WM_CLIENT_SHOW = 0x8088;

// 1-based position of the first argument equal to the switch (ignoring
// case) in args, which excludes the program name; -1 when absent. Every
// examined argument is echoed to the debugger channel.
int FindSwitch(const QStringList& args, const QString& sw);

// "-delay" N: the number of seconds to wait, or nothing when the switch is
// absent, last, or followed by something that is not an integer.
std::optional<int> DelaySeconds(const QStringList& args);

// "-uninstall", "-autostart" and "-webhost" count only as the first argument.
bool IsFirstSwitch(const QStringList& args, const QString& sw);

}  // namespace zefo
