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
  auto getter = std::make_shared<TGetSubscription>(
      GuardedNotify(this,
                    [this](IExecutable*) {
                      RetryLater(DelayMs(TDelay::FollowListRetry), &TStartupChain::RetryLoadSubscriptions);
                    }),
      LoginName());
  RunRequest(this, getter, [this](IOnData& data) { OnSubscriptions(data.GetData()); });
}

void TStartupChain::OnSubscriptions(const QString& text) {
  TListReply reply = ReadListReply(text);
  // A refusal is no answer: it changes nothing and is asked again, like a
  // failed request.
  if (reply.kind == TListReplyKind::Refused) {
    RetryLater(DelayMs(TDelay::FollowListRetry), &TStartupChain::RetryLoadSubscriptions);
    return;
  }
  emit SubscriptionsArrived(reply.list);
}

}  // namespace zefo
