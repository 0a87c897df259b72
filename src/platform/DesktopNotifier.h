#pragma once
// Notices through the desktop's notification service: the freedesktop
// interface org.freedesktop.Notifications on the session bus. Every call is
// asynchronous, so the interface thread never waits on the bus.
//
// A notice the service does not take (nobody owns or can start the name, an
// error reply, no reply in time) is handed back through its fallback. The
// notifier then stops asking: later notices fall back at once, without a
// round trip, until a service takes the name on the bus or NotifyRetry has
// passed (a service started by the bus on demand never shows up before it
// is asked). Losing the service and finding it again are signalled once
// each, not per notice.

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QTimer;

namespace zefo {

struct TDesktopNotice {
  // The caller's name for what the notice is about: a later notice of the
  // same key replaces the one still shown.
  QString key;
  QString summary;
  // Plain text: escaped here when the service reads markup in bodies.
  QString body;
};

class TDesktopNotifier : public QObject {
  Q_OBJECT
 public:
  static const QString kService;
  static const QString kPath;
  static const QString kInterface;

  // bus: the session bus (tests give a private one).
  explicit TDesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);
  ~TDesktopNotifier() override;

  // fallback runs on this thread, at once or when the bus has answered,
  // when the service did not take the notice.
  void Show(const TDesktopNotice& notice, std::function<void()> fallback);
  // Takes the notices still shown away and forgets them.
  void CloseAll();
  // False while notices fall back without asking the bus.
  bool Available() const { return FState != TState::Unavailable; }
  // The keys of the notices shown and not closed yet.
  QStringList Shown() const { return FIds.keys(); }
  // How long a call may take before the service counts as absent.
  void SetReplyTimeoutMs(int ms) { FReplyTimeoutMs = ms; }
  // How long after losing the service the next notice asks the bus again.
  void SetRetryMs(int ms);

 signals:
  // The notice's default action ("打开") was chosen.
  void Activated(const QString& key);
  // The service did not take a notice (why, in the bus's words); notices
  // fall back from now on.
  void ServiceLost(const QString& reason);
  // A service took a notice again after it was lost.
  void ServiceFound();

 private slots:
  void OnActionInvoked(uint id, const QString& action);
  void OnNotificationClosed(uint id, uint reason);

 private:
  enum class TState { Unknown, Asking, Ready, Unavailable };
  struct TWaiting {
    TDesktopNotice notice;
    std::function<void()> fallback;
  };

  // What the service can do is asked once, before the first notice.
  void AskCapabilities();
  void Send(const TDesktopNotice& notice, std::function<void()> fallback);
  void GiveUp(const QString& reason);
  void Found();
  void ServiceRegistered();
  void ServiceUnregistered();

  QDBusConnection FBus;
  TState FState = TState::Unknown;
  bool FBodyMarkup = true;
  bool FLost = false;
  int FReplyTimeoutMs = 5000;
  std::vector<TWaiting> FWaiting;
  QHash<QString, uint> FIds;
  QTimer* FRetry;
};

// text with "&", "<" and ">" written as entities, so a service that reads
// markup shows it as it is.
QString EscapeNoticeMarkup(const QString& text);

}  // namespace zefo
