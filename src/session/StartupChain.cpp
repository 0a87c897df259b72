#include "session/StartupChain.h"

#include <QRandomGenerator>
#include <QTimer>

#include "data/T_JSON2Resources.h"
#include "net/Executable.h"
#include "net/QueryThread.h"
#include "net/service/Requests.h"
#include "net/service/ServerTime.h"
#include "session/DelayTimer.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/UserInfo.h"

namespace zefo {

namespace {

// Fetches the follow list and converts it on the request's own thread,
// cache records included, so that a list of thousands never holds up the
// window: it only applies the finished list.
class TConvertedList : public IGetData {
 public:
  explicit TConvertedList(IGetDataPtr getter) : FGetter(std::move(getter)) {}
  QString Get(int& resultCode) override {
    const QString text = FGetter->Get(resultCode);
    if (resultCode >= 0) {
      Reply = ReadListReply(text);
      if (Reply.list) Prepared = std::make_shared<const TPreparedList>(*Reply.list);
    }
    return {};
  }
  TNotifyEvent GetOnFail() const override { return FGetter->GetOnFail(); }
  void SetOnFail(TNotifyEvent onFail) override { FGetter->SetOnFail(std::move(onFail)); }

  // Written on the request's thread, read on the window's after the
  // hand-over.
  TListReply Reply;
  std::shared_ptr<const TPreparedList> Prepared;

 private:
  IGetDataPtr FGetter;
};

}  // namespace

QHash<QString, int> UnreadCounts(const ICollection& list) {
  QHash<QString, int> counts;
  const std::vector<TCollectionPair> elements = list.toArray();
  counts.reserve(static_cast<qsizetype>(elements.size()));
  for (const auto& [id, element] : elements)
    if (const auto info = std::dynamic_pointer_cast<IResourceInfo>(element))
      counts.insert(id, info->GetUpdateCount());
  return counts;
}

TStartupChain::TStartupChain(TUserInfo& user, QObject* parent) : QObject(parent), FUser(user) {
  TimerCheckUpdate = new QTimer(this);
  TimerCheckUpdate->setInterval(DelayMs(TDelay::VersionRecheckFirst));
  connect(TimerCheckUpdate, &QTimer::timeout, this, &TStartupChain::TimerCheckUpdateTimer);
}

QString TStartupChain::LoginName() const { return FUser.GetLoginName(); }

void TStartupChain::Start() {
  RequestServerTime();
  CheckLatestVersion();
  TimerCheckUpdate->start();
}

void TStartupChain::TimerCheckUpdateTimer() {
  const int r = static_cast<int>(QRandomGenerator::global()->bounded(10));
  TimerCheckUpdate->setInterval(qMax(1, static_cast<int>((1800000 + r * 180000) * DelayScale())));
  CheckLatestVersion();
}

void TStartupChain::RetryLater(int delayMs, void (TStartupChain::*step)()) {
  TDelayTimer::Create(delayMs, this, [this, step] { (this->*step)(); });
}

void TStartupChain::CheckLatestVersion() {
  auto getter = std::make_shared<TGetLatestVersion>(
      GuardedNotify(this,
                    [this](IExecutable*) {
                      RetryLater(DelayMs(TDelay::VersionRetry), &TStartupChain::CheckLatestVersion);
                    }),
      LoginName(), FUser.ChannelId(), FUser.MachineCode());
  RunRequest(this, getter, [this](IOnData& data) { OnLatestVersion(data.GetData()); });
}

bool TStartupChain::ReadVersionReply(const QString& text, TUpdateInfo& info, QString& why) {
  switch (ParseLatestVersion(text, info)) {
    case TVersionReply::NotJson:
      why = QStringLiteral("reply is not a JSON object");
      return false;
    case TVersionReply::MissingField:
      why = QStringLiteral("reply lacks a field");
      return false;
    case TVersionReply::Ok:
      break;
  }
  try {
    (void)CompareVersion(GetProductVersion(), info.Version);
  } catch (const EConvertError& e) {
    why = QString::fromStdString(e.what());
    return false;
  }
  return true;
}

void TStartupChain::TakeVersion(const TUpdateInfo& info) {
  FLatest = info;
  if (!FVersionReceived) {
    FVersionReceived = true;
    emit LoadSubscriptionsDue(true);
  }
}

void TStartupChain::OnLatestVersion(const QString& text) {
  TUpdateInfo info;
  QString why;
  if (!ReadVersionReply(text, info, why)) {
    // A reply that cannot be read is no answer: it is asked again after the
    // retry delay, like a failed request, so the follow list does not wait
    // for the next hourly check and a service that keeps sending it is not
    // hammered.
    LogError(QStringLiteral("TMainForm.OnLatestVersion: ") + why);
    RetryLater(DelayMs(TDelay::VersionRetry), &TStartupChain::CheckLatestVersion);
    return;
  }
  if (CompareVersion(GetProductVersion(), info.Version) < 0) emit NewVersion(info);
  TakeVersion(info);
}

void TStartupChain::CheckLatestVersionNow() {
  if (FCheckingNow) return;
  FCheckingNow = true;
  auto getter = std::make_shared<TGetLatestVersion>(
      GuardedNotify(this,
                    [this](IExecutable*) {
                      FCheckingNow = false;
                      emit VersionCheckFailed(TVersionCheckError::Unreachable);
                    }),
      LoginName(), FUser.ChannelId(), FUser.MachineCode());
  RunRequest(this, getter, [this](IOnData& data) { OnLatestVersionNow(data.GetData()); });
}

void TStartupChain::OnLatestVersionNow(const QString& text) {
  FCheckingNow = false;
  TUpdateInfo info;
  QString why;
  if (!ReadVersionReply(text, info, why)) {
    LogError(QStringLiteral("TMainForm.ShowUpdateWindow: ") + why);
    emit VersionCheckFailed(TVersionCheckError::Unreadable);
    return;
  }
  TakeVersion(info);
  emit VersionChecked(info);
}

void TStartupChain::RetryLoadSubscriptions() { emit LoadSubscriptionsDue(false); }

void TStartupChain::RequestSubscriptions() {
  RequestSubscriptions(std::make_shared<TGetSubscription>(
      GuardedNotify(this,
                    [this](IExecutable*) {
                      RetryLater(DelayMs(TDelay::FollowListRetry), &TStartupChain::RetryLoadSubscriptions);
                    }),
      LoginName()));
}

void TStartupChain::RequestSubscriptions(IGetDataPtr getter) {
  const quint64 asked = ++FListAsked;
  auto converted = std::make_shared<TConvertedList>(std::move(getter));
  RunRequest(this, converted, [this, converted, asked](IOnData&) {
    TakeSubscriptions(std::move(converted->Reply), std::move(converted->Prepared), asked);
  });
}

void TStartupChain::OnSubscriptions(const QString& text) {
  TakeSubscriptions(ReadListReply(text), {}, ++FListAsked);
}

void TStartupChain::TakeSubscriptions(TListReply reply, const std::shared_ptr<const TPreparedList>& prepared,
                                      quint64 asked) {
  // Replies may overtake each other (a slow one for the user before a
  // login, the quick one after): the newest request's answer stands.
  if (asked < FListAnswered) {
    LogMedium(QStringLiteral("TStartupChain: a follow list older than the one taken came late; dropped"));
    return;
  }
  FListAnswered = asked;
  // A refusal is no answer: it changes nothing and is asked again, like a
  // failed request.
  if (reply.kind == TListReplyKind::Refused) {
    RetryLater(DelayMs(TDelay::FollowListRetry), &TStartupChain::RetryLoadSubscriptions);
    return;
  }
  emit SubscriptionsArrived(reply.list, prepared);
}

}  // namespace zefo
