/*
 * Starts a private dbus-daemon and hands out named connections to it. The daemon prints its
 * address on stdout, read up to the first newline. TSessionBus records each connection name so its
 * destructor can disconnect them before stopping the daemon.
 */
#include "SessionBus.h"

namespace zefo::test {

std::unique_ptr<QProcess> StartSessionBus(QString* address) {
  address->clear();
  auto bus = std::make_unique<QProcess>();
  bus->setStandardErrorFile(QProcess::nullDevice());
  bus->start(QStringLiteral("dbus-daemon"),
             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  if (!bus->waitForStarted(5000)) return nullptr;
  QByteArray out;
  while (!out.contains('\n') && bus->waitForReadyRead(10000)) out += bus->readAllStandardOutput();
  *address = QString::fromUtf8(out.trimmed());
  return bus;
}

TSessionBus::TSessionBus() { FDaemon = StartSessionBus(&FAddress); }

TSessionBus::~TSessionBus() {
  // Connections are dropped while the daemon still runs. When the daemon never started they are
  // still dropped, then there is nothing to stop.
  for (const QString& name : FNames) QDBusConnection::disconnectFromBus(name);
  if (!FDaemon) return;
  FDaemon->terminate();
  if (!FDaemon->waitForFinished(5000)) {
    FDaemon->kill();
    FDaemon->waitForFinished(2000);
  }
}

QDBusConnection TSessionBus::Connect(const QString& name) {
  FNames << name;
  return QDBusConnection::connectToBus(FAddress, name);
}

}  // namespace zefo::test
