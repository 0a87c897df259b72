/*
 * Runs the push connection as a chain of main-thread callbacks. Start queries the router on a
 * one-shot thread. OnIp starts a looping socket thread. A failed query or a dropped connection
 * schedules a new address query after a delay. Every callback and timer captures FGeneration.
 * StartPush and StopPush advance it, and Current also rejects everything once FClosing is set, so
 * late callbacks of a replaced or stopped connection do nothing. The QPointer thread handles clear
 * themselves when the workers free themselves.
 */
#include "net/push/PushConnection.h"

#include <QTimer>

#include "net/Executable.h"
#include "net/push/GetSockDataSSL.h"
#include "net/service/Requests.h"
#include "shell/CommonLog.h"
#include "shell/Delays.h"

namespace zefo {
namespace {

// Hands the router's answer to the connection while the query's generation
// is still the current one.
class TGenerationIpReceiver : public IIpReceiver {
 public:
  using TIsCurrent = std::function<bool()>;
  // A QPointer, because the receiver lives on in the worker's handler after the connection may be
  // gone.
  TGenerationIpReceiver(QPointer<TPushConnection> owner, TIsCurrent isCurrent)
      : FOwner(std::move(owner)), FIsCurrent(std::move(isCurrent)) {}
  void OnIp(const QString& ip, int port) override {
    if (FOwner && FIsCurrent()) FOwner->OnIp(ip, port);
  }
  void OnIpFail() override {
    if (FOwner && FIsCurrent()) FOwner->OnIpFail();
  }

 private:
  QPointer<TPushConnection> FOwner;
  TIsCurrent FIsCurrent;
};

}  // namespace

TPushConnection::TPushConnection(TLoginName loginName, TPushTargets targets, QObject* parent)
    : QObject(parent), FLoginName(std::move(loginName)), FTargets(std::move(targets)) {}

TPushConnection::~TPushConnection() { Close(); }

void TPushConnection::Start() {
  if (FIpInited || FClosing) return;
  FIpInited = true;
  QueryPushAddress();
}

void TPushConnection::Later(int delayMs, void (TPushConnection::*fn)()) {
  const quint64 generation = FGeneration;
  // The timer uses this as its context, so it is dropped if the connection is destroyed first. The
  // generation check stops it after a stop, a newer connection or Close.
  QTimer::singleShot(delayMs, this, [this, generation, fn] {
    if (Current(generation)) (this->*fn)();
  });
}

void TPushConnection::QueryPushAddress() {
  if (FClosing) return;
  // The query does not advance the generation. It belongs to the generation current when it
  // starts, so a later StopPush or StartPush voids both its reply and its retry.
  const quint64 generation = FGeneration;
  QPointer<TPushConnection> self(this);
  auto isCurrent = [self, generation] { return self && self->Current(generation); };
  auto onFail = [self, isCurrent](IExecutable*) {
    if (isCurrent()) self->Later(DelayMs(TDelay::PushAddressRetry), &TPushConnection::QueryPushAddress);
  };
  // Without a login-name function the query sends an empty name.
  auto getter = std::make_shared<TGetIp>(onFail, FLoginName ? FLoginName() : QString());
  auto handler = std::make_shared<TIpHandler>(std::make_shared<TGenerationIpReceiver>(self, isCurrent));
  FQueryIpThread = TQueryThread::Run(TExecutable::Create(getter, handler));
}

void TPushConnection::OnIp(const QString& ip, int port) {
  Fip = ip;
  Fport = port;
  StartPush();
}

void TPushConnection::OnIpFail() {
  Later(DelayMs(TDelay::PushAddressRetry), &TPushConnection::QueryPushAddress);
}

void TPushConnection::StartPush() {
  if (FClosing) return;
  // One connection at a time: an older one ends after its cycle, and what
  // it still reports belongs to an old generation.
  if (FSocketThread) FSocketThread->Terminate();
  // Advanced after the old thread is told to stop, so its last message or failure compares unequal
  // and is dropped. For example, connection 3 is terminated and the new one is 4; a message tagged
  // 3 arrives and 4 != 3 drops it.
  const quint64 generation = ++FGeneration;
  QPointer<TPushConnection> self(this);
  auto onData = TOnData::Create([self, generation](IOnData& data) {
    if (!self) return;
    if (self->FGeneration != generation) {
      LogMedium(QStringLiteral("TPushConnection: message of a stopped connection dropped"));
      return;
    }
    self->DispatchPush(data);
  });
  auto onFail = [self, generation](IExecutable*) {
    if (!self) return;
    if (self->FGeneration != generation) {
      LogMedium(QStringLiteral("TPushConnection: a stopped connection ended"));
      return;
    }
    self->OnSocketDisconnected();
  };
  auto getter = std::make_shared<TGetSockDataSSL>(onFail, Fip, Fport, FLoginName ? FLoginName() : QString());
  // true makes the thread loop, one Get per cycle, until a cycle fails or Terminate is called.
  FSocketThread = TQueryThread::Run(TExecutable::Create(getter, onData), true);
}

void TPushConnection::OnSocketDisconnected() {
  LogHigh(QStringLiteral("TMainForm.OnSocketDisconnected"));
  FSocketThread.clear();  // it ends by itself after the failing cycle
  if (!FClosing) Later(DelayMs(TDelay::PushReconnect), &TPushConnection::QueryPushAddress);
}

void TPushConnection::DispatchPush(IOnData& data) { DispatchPushText(data.GetData(), FTargets); }

void TPushConnection::StopPush() {
  FIpInited = false;
  // Voids pending retries, address replies and socket callbacks at once. FIpInited false lets a
  // later Start begin again.
  ++FGeneration;
  if (FSocketThread) FSocketThread->Terminate();
  FSocketThread.clear();
}

void TPushConnection::Close() {
  // Set first, so Current stays false from now on and Start, QueryPushAddress and StartPush all
  // refuse.
  FClosing = true;
  StopPush();
}

}  // namespace zefo
