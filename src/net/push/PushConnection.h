#pragma once
// The push connection's state machine: address query at the router,
// connection on a looping worker, reconnect after failures, routing of the
// messages. The main window owns one and forwards to it; tests drive it
// without a window.
//
// Every start and stop begins a new generation. Callbacks of an older
// generation (a late address reply, the last cycle of a stopped connection,
// a pending retry) are ignored, so after a change of user exactly one
// connection runs.

#include <QObject>
#include <QPointer>
#include <functional>

#include "net/QueryThread.h"
#include "net/push/IpHandler.h"
#include "net/push/PushDispatch.h"

namespace zefo {

class TPushConnection : public QObject, public IIpReceiver {
  Q_OBJECT

 public:
  using TLoginName = std::function<QString()>;

  TPushConnection(TLoginName loginName, TPushTargets targets, QObject* parent = nullptr);
  ~TPushConnection() override;

  // After a follow-list reply: starts the connection unless it already runs
  // for the current user.
  void Start();

  void QueryPushAddress();
  void OnIp(const QString& ip, int port) override;
  void OnIpFail() override;
  void StartPush();
  void OnSocketDisconnected();
  void DispatchPush(IOnData& data);
  // Leaves the state machine: the worker ends after its cycle and nothing
  // is rescheduled. Login and logout call it before the follow list reloads.
  void StopPush();
  // The client is closing: no reconnect from now on.
  void Close();

  bool IpInited() const { return FIpInited; }
  bool Closing() const { return FClosing; }
  bool HasSocketThread() const { return !FSocketThread.isNull(); }
  QString Ip() const { return Fip; }
  int Port() const { return Fport; }
  quint64 Generation() const { return FGeneration; }

 private:
  // Runs fn after the delay unless a newer generation began or we close.
  void Later(int delayMs, void (TPushConnection::*fn)());
  bool Current(quint64 generation) const { return generation == FGeneration && !FClosing; }

  TLoginName FLoginName;
  TPushTargets FTargets;
  QString Fip;
  int Fport = 0;
  QPointer<TQueryThread> FSocketThread;
  QPointer<TQueryThread> FQueryIpThread;
  bool FIpInited = false;
  bool FClosing = false;
  quint64 FGeneration = 0;
};

}  // namespace zefo
