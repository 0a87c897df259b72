#pragma once
// A stand-in for the desktop's notification service on a test's private
// session bus: a peer of its own that owns org.freedesktop.Notifications,
// records each Notify call, answers with ids of its own and sends the
// service's signals (an action chosen, a notice closed) when told.

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace zefo::test {

struct TNotifyCall {
  QString appName;
  uint replacesId = 0;
  QString appIcon;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
  int expireTimeout = 0;
  uint id = 0;  // the answer
};

class TNotificationStandIn : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  // Joins the bus as connection `name` and takes the service's name.
  TNotificationStandIn(const QString& busAddress, const QString& name,
                       QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body"),
                                                   QStringLiteral("body-markup")});
  ~TNotificationStandIn() override;

  // It owns the name and serves the interface.
  bool Serving() const { return FServing; }
  // Gives the name up and leaves the bus.
  void Leave();

  // The user chose `action` of notice `id`; the notice was closed.
  void InvokeAction(uint id, const QString& action);
  void CloseByUser(uint id);

  QList<TNotifyCall> Calls;
  QList<uint> ClosedByClient;
  int CapabilityQuestions = 0;
  // Answers no call (a service that hangs).
  bool Silent = false;

 public slots:
  uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout);
  QStringList GetCapabilities();
  void CloseNotification(uint id);

 private:
  void Emit(const QString& signal, const QVariantList& args);

  QString FName;
  QDBusConnection FBus;
  QStringList FCapabilities;
  bool FServing = false;
  uint FNextId = 40;
};

}  // namespace zefo::test
