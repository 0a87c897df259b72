#pragma once
// The start-up chain of service requests, without any window: the server
// time and the version check at start, the follow list once the first
// version reply has come, each retried after its fixed delay for as long as
// it fails. The session reacts to the signals.

#include <QObject>
#include <memory>

#include "net/service/LatestVersion.h"

class QTimer;

namespace zefo {

class TJSON2Resources;
class TUserInfo;

// Why a check the user asked for brought no answer.
enum class TVersionCheckError {
  Unreachable,  // the request failed (no connection, an error status)
  Unreadable,   // the reply is not a version reply
};

class TStartupChain : public QObject {
  Q_OBJECT
 public:
  TStartupChain(TUserInfo& user, QObject* parent);

  // The server time, then the version check, re-checked after an hour and
  // then every 30 to 57 minutes.
  void Start();
  void CheckLatestVersion();
  // The menu's check: asked at once, answered by VersionChecked or
  // VersionCheckFailed, never retried (the routine checks go on beside it).
  // A check already under way answers this one too.
  void CheckLatestVersionNow();
  // Asks the service for the follow list; a failure or a refusal asks the
  // session to load the follow list again after the retry delay.
  void RequestSubscriptions();

  // The replies (tests hand them in directly).
  void OnLatestVersion(const QString& text);
  void OnLatestVersionNow(const QString& text);
  void OnSubscriptions(const QString& text);

  bool VersionReceived() const { return FVersionReceived; }
  // The last version reply, offered again by the menu's "更新".
  const TUpdateInfo& LatestVersion() const { return FLatest; }

 signals:
  // A version newer than this build was announced.
  void NewVersion(const TUpdateInfo& info);
  // The answer to CheckLatestVersionNow, newer or not (no NewVersion for it).
  void VersionChecked(const TUpdateInfo& info);
  void VersionCheckFailed(TVersionCheckError error);
  // Time to load the follow list (cache first, then RequestSubscriptions):
  // after the first version reply (first), and after each failed follow-list
  // request.
  void LoadSubscriptionsDue(bool first);
  // The follow list arrived; null when the service sent a faulty list, which
  // changes nothing.
  void SubscriptionsArrived(const std::shared_ptr<TJSON2Resources>& list);

 private:
  void RetryLater(int delayMs, void (TStartupChain::*step)());
  void TimerCheckUpdateTimer();
  void RetryLoadSubscriptions();
  QString LoginName() const;
  // The reply as a version reply; false (with the reason) when it is none.
  static bool ReadVersionReply(const QString& text, TUpdateInfo& info, QString& why);
  // A valid reply: kept for the menu, and the first opens the follow list.
  void TakeVersion(const TUpdateInfo& info);

  TUserInfo& FUser;
  QTimer* TimerCheckUpdate;
  bool FVersionReceived = false;
  bool FCheckingNow = false;
  TUpdateInfo FLatest;
};

}  // namespace zefo
