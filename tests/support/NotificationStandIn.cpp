/*
 * Serves the desktop notification interface on its own named bus connection. The constructor
 * exports the object's slots and claims the service name. Incoming calls are recorded in public
 * members, and Emit sends the service's signals from the same path and interface. Leave undoes the
 * registration and drops the connection, and the destructor calls it.
 */
#include "NotificationStandIn.h"

#include <QDBusMessage>

namespace zefo::test {
namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

TNotificationStandIn::TNotificationStandIn(const QString& busAddress, const QString& name,
                                           QStringList capabilities)
    : FName(name),
      FBus(QDBusConnection::connectToBus(busAddress, name)),
      FCapabilities(std::move(capabilities)) {
  // Serving is true only when all three steps succeed; once one step fails, the later ones are
  // skipped.
  FServing = FBus.isConnected() && FBus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
             FBus.registerService(kService);
}

TNotificationStandIn::~TNotificationStandIn() { Leave(); }

void TNotificationStandIn::Leave() {
  if (!FBus.isConnected()) return;
  FBus.unregisterService(kService);
  FBus.unregisterObject(kPath);
  QDBusConnection::disconnectFromBus(FName);
  // Replacing the connection with an unconnected one makes a second Leave return at once.
  FBus = QDBusConnection(QString());
  FServing = false;
}

uint TNotificationStandIn::Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                                  const QString& summary, const QString& body, const QStringList& actions,
                                  const QVariantMap& hints, int expire_timeout) {
  // A nonzero replaces_id is echoed back; otherwise ids count up from 41, because FNextId starts
  // at 40.
  const uint id = replaces_id != 0 ? replaces_id : ++FNextId;
  Calls.append({app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, id});
  // A delayed reply that is never sent leaves the caller waiting until its own timeout.
  if (Silent) setDelayedReply(true);
  return id;
}

QStringList TNotificationStandIn::GetCapabilities() {
  ++CapabilityQuestions;
  if (Silent) setDelayedReply(true);
  return FCapabilities;
}

void TNotificationStandIn::CloseNotification(uint id) {
  ClosedByClient << id;
  // In the notification spec, reason 3 means closed by a CloseNotification call; CloseByUser sends
  // 2, dismissed by the user.
  Emit(QStringLiteral("NotificationClosed"), {id, uint(3)});
}

void TNotificationStandIn::InvokeAction(uint id, const QString& action) {
  Emit(QStringLiteral("ActionInvoked"), {id, action});
}

void TNotificationStandIn::CloseByUser(uint id) { Emit(QStringLiteral("NotificationClosed"), {id, uint(2)}); }

void TNotificationStandIn::Emit(const QString& signal, const QVariantList& args) {
  QDBusMessage message = QDBusMessage::createSignal(kPath, kService, signal);
  message.setArguments(args);
  FBus.send(message);
}

}  // namespace zefo::test
