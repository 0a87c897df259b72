#pragma once
// The start-up chain of service requests, without any window: the server
// time and the version check at start, the follow list once the first
// version reply has come, each retried after its fixed delay for as long as
// it fails. The session reacts to the signals.

#include <QHash>
#include <QObject>
#include <memory>

#include "data/DBResources.h"
#include "net/NetInterfaces.h"
#include "net/service/LatestVersion.h"
#include "session/FollowListOrder.h"

class QTimer;

namespace zefo {

class TJSON2Resources;
class TUserInfo;
struct TListReply;

// The update counts of a list's resources, by id.
QHash<QString, int> UnreadCounts(const ICollection& list);

// What is made of a follow list besides the list itself, on the thread that
// converted it, so that the window's thread only applies it.
struct TPreparedList {
  explicit TPreparedList(const ICollection& list)
      : cacheRecords(list),
        unreadCounts(UnreadCounts(list)),
        inUpdateOrder(InUpdateOrder(list)),
        rows(MakeFollowRows(inUpdateOrder)) {}
  TPreparedCacheRecords cacheRecords;
  QHash<QString, int> unreadCounts;
  // The list's elements in the order its batch is applied (empty when that
  // is left to the window's thread).
  std::vector<TCollectionPair> inUpdateOrder;
  // The window's rows for those elements, in that order, for the ones
  // that are new to the follow list.
  std::vector<TFollowRowPtr> rows;
};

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
  // The same with a getter of one's own (tests, benchmarks). The reply is
  // converted, and its cache records made, on the request's thread; the
  // window's thread only takes the finished list. A reply to an older
  // request that comes after a newer one's is dropped.
  void RequestSubscriptions(IGetDataPtr getter);

  // The replies (tests hand them in directly).
  void OnLatestVersion(const QString& text);
  void OnLatestVersionNow(const QString& text);
  // Converted here and now, and taken as the answer to the newest request.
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
  // changes nothing. prepared, when given, was made of list.
  void SubscriptionsArrived(const std::shared_ptr<TJSON2Resources>& list,
                            const std::shared_ptr<const TPreparedList>& prepared);

 private:
  void RetryLater(int delayMs, void (TStartupChain::*step)());
  void TimerCheckUpdateTimer();
  void RetryLoadSubscriptions();
  QString LoginName() const;
  // The reply as a version reply; false (with the reason) when it is none.
  static bool ReadVersionReply(const QString& text, TUpdateInfo& info, QString& why);
  // A valid reply: kept for the menu, and the first opens the follow list.
  void TakeVersion(const TUpdateInfo& info);
  // A converted follow-list reply to request number asked.
  void TakeSubscriptions(TListReply reply, const std::shared_ptr<const TPreparedList>& prepared,
                         quint64 asked);

  TUserInfo& FUser;
  QTimer* TimerCheckUpdate;
  bool FVersionReceived = false;
  bool FCheckingNow = false;
  // Follow-list requests asked for, and the number of the newest answered.
  quint64 FListAsked = 0;
  quint64 FListAnswered = 0;
  TUpdateInfo FLatest;
};

}  // namespace zefo
