/*
 * Sends freedesktop notifications over D-Bus through a small state machine. Unknown triggers one
 * GetCapabilities call, Asking queues notices, Ready sends Notify, and Unavailable hands each
 * notice straight to its fallback. Replies arrive in QDBusPendingCallWatcher callbacks on this
 * object's thread, and any error reply moves the notifier to Unavailable and starts the retry
 * timer. FIds maps the caller's keys to the service's ids; Notify replies fill it, and close
 * signals, CloseAll and the service leaving empty it.
 */
#include "platform/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <QVariantMap>
#include <utility>

namespace zefo {

const QString TDesktopNotifier::kService = QStringLiteral("org.freedesktop.Notifications");
const QString TDesktopNotifier::kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString TDesktopNotifier::kInterface = QStringLiteral("org.freedesktop.Notifications");

namespace {

// The retry interval is 300000 ms (five minutes) unless SetRetryMs changes it.
constexpr int kRetryMs = 5 * 60 * 1000;

QDBusMessage Call(const QString& method) {
  return QDBusMessage::createMethodCall(TDesktopNotifier::kService, TDesktopNotifier::kPath,
                                        TDesktopNotifier::kInterface, method);
}

}  // namespace

QString EscapeNoticeMarkup(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('&'))
      escaped += QStringLiteral("&amp;");
    else if (c == QLatin1Char('<'))
      escaped += QStringLiteral("&lt;");
    else if (c == QLatin1Char('>'))
      escaped += QStringLiteral("&gt;");
    else
      escaped += c;
  }
  return escaped;
}

TDesktopNotifier::TDesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), FBus(bus), FRetry(new QTimer(this)) {
  FRetry->setSingleShot(true);
  FRetry->setInterval(kRetryMs);
  // The timer only moves Unavailable back to Unknown; nothing is sent until the next Show asks
  // again.
  connect(FRetry, &QTimer::timeout, this, [this] {
    if (FState == TState::Unavailable) FState = TState::Unknown;
  });
  // Without a bus, nothing is subscribed, and the first Show gives up.
  if (!FBus.isConnected()) return;
  // The signals of the service that owns the name, whoever that is now.
  FBus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(OnActionInvoked(uint, QString)));
  FBus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(OnNotificationClosed(uint, uint)));
  auto* watcher = new QDBusServiceWatcher(
      kService, FBus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
      this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TDesktopNotifier::ServiceRegistered);
  connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TDesktopNotifier::ServiceUnregistered);
}

TDesktopNotifier::~TDesktopNotifier() {
  if (!FBus.isConnected()) return;
  FBus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
  FBus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

void TDesktopNotifier::SetRetryMs(int ms) { FRetry->setInterval(ms); }

void TDesktopNotifier::Show(const TDesktopNotice& notice, std::function<void()> fallback) {
  switch (FState) {
    case TState::Unavailable:
      if (fallback) fallback();
      return;
    case TState::Ready:
      Send(notice, std::move(fallback));
      return;
    case TState::Unknown:
      if (!FBus.isConnected()) {
        GiveUp(QStringLiteral("no session bus"));
        if (fallback) fallback();
        return;
      }
      // The notice is queued first, so AskCapabilities's reply sends it along with any that arrive
      // while asking.
      FWaiting.push_back({notice, std::move(fallback)});
      AskCapabilities();
      return;
    case TState::Asking:
      FWaiting.push_back({notice, std::move(fallback)});
      return;
  }
}

void TDesktopNotifier::AskCapabilities() {
  FState = TState::Asking;
  auto* watcher = new QDBusPendingCallWatcher(
      FBus.asyncCall(Call(QStringLiteral("GetCapabilities")), FReplyTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    const QDBusPendingReply<QStringList> reply = *watcher;
    std::vector<TWaiting> waiting;
    // The queue is emptied before any callback runs, so a Show made from a fallback or a Send does
    // not touch the list being walked.
    waiting.swap(FWaiting);
    if (reply.isError()) {
      GiveUp(reply.error().message());
      for (TWaiting& w : waiting)
        if (w.fallback) w.fallback();
      return;
    }
    // A service without body markup shows the body as it is sent.
    FBodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    FState = TState::Ready;
    for (TWaiting& w : waiting) Send(w.notice, std::move(w.fallback));
  });
}

void TDesktopNotifier::Send(const TDesktopNotice& notice, std::function<void()> fallback) {
  QDBusMessage call = Call(QStringLiteral("Notify"));
  // The service's texts are never markup: a name like "<b>" shows as typed.
  const QString body = FBodyMarkup ? EscapeNoticeMarkup(notice.body) : notice.body;
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("zefo")}};
  // The Notify arguments in order are app name, replaced id, icon, summary, body, action pairs (id
  // then label), hints, and expiry. A replaced id of 0 asks for a new notice, and an expiry of -1
  // leaves the timeout to the service.
  call << QStringLiteral("Zefo") << uint(FIds.value(notice.key, 0)) << QStringLiteral("zefo")
       << notice.summary << body << QStringList{QStringLiteral("default"), QStringLiteral("打开")} << hints
       << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, FReplyTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, watcher, key = notice.key, fallback = std::move(fallback)] {
            watcher->deleteLater();
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isError()) {
              GiveUp(reply.error().message());
              if (fallback) fallback();
              return;
            }
            // The stored id is what lets a later notice of the same key replace this one.
            FIds.insert(key, reply.value());
            Found();
          });
}

void TDesktopNotifier::GiveUp(const QString& reason) {
  FState = TState::Unavailable;
  FRetry->start();
  // The state and the timer are reset on every failure, but ServiceLost is emitted only on the
  // first failure after the service was found.
  if (FLost) return;
  FLost = true;
  emit ServiceLost(reason);
}

void TDesktopNotifier::Found() {
  if (!FLost) return;
  FLost = false;
  emit ServiceFound();
}

void TDesktopNotifier::ServiceRegistered() {
  // A service started since: the next notice asks it.
  if (FState != TState::Unavailable) return;
  FRetry->stop();
  FState = TState::Unknown;
}

void TDesktopNotifier::ServiceUnregistered() {
  // Its notices went with it; the next service may read other markup.
  FIds.clear();
  // Asking and Unavailable are left alone; a pending reply or the retry timer settles those
  // states.
  if (FState == TState::Ready) FState = TState::Unknown;
}

void TDesktopNotifier::CloseAll() {
  // Sent without waiting for replies; the ids are forgotten whether or not the service closes
  // them.
  for (const uint id : std::as_const(FIds)) FBus.send(Call(QStringLiteral("CloseNotification")) << id);
  FIds.clear();
}

void TDesktopNotifier::OnActionInvoked(uint id, const QString& action) {
  if (action != QStringLiteral("default")) return;
  // Ids are the service's and shared by every client: only ours count.
  const QString key = FIds.key(id);
  // QHash::key returns a null string when no key holds this id, so ids from other clients are
  // dropped.
  if (!key.isNull()) emit Activated(key);
}

void TDesktopNotifier::OnNotificationClosed(uint id, uint /*reason*/) {
  // Every key holding this id is removed, not just the first.
  for (auto it = FIds.begin(); it != FIds.end();) {
    if (it.value() == id)
      it = FIds.erase(it);
    else
      ++it;
  }
}

}  // namespace zefo
