#pragma once
// A private session bus for a test (dbus-daemon of its own), never the
// user's: its address, and connections to it as separate peers.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace zefo::test {

// Starts dbus-daemon with a session bus; address is left empty when it did
// not start or named none (null when it could not be started at all).
std::unique_ptr<QProcess> StartSessionBus(QString* address);

class TSessionBus {
 public:
  TSessionBus();
  // The connections made here go first, then the daemon.
  ~TSessionBus();
  TSessionBus(const TSessionBus&) = delete;
  TSessionBus& operator=(const TSessionBus&) = delete;

  // Empty when no bus runs (dbus-daemon missing).
  QString Address() const { return FAddress; }
  // A connection of its own to the bus: a peer with its own unique name.
  QDBusConnection Connect(const QString& name);

 private:
  std::unique_ptr<QProcess> FDaemon;
  QString FAddress;
  QStringList FNames;
};

}  // namespace zefo::test
