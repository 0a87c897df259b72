#pragma once
// The service's HTTP side: the programming interface with its signed-request
// checks, the router, the web pages and the files they refer to. Every
// request is recorded, and failures injected through the control interface
// replace the normal replies.

#include <QJsonObject>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Assets.h"
#include "RequestLog.h"
#include "ServiceState.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace zefo::refsvc {

class TPushServer;

struct TReply {
  TReply() = default;
  TReply(int s, QByteArray b, QByteArray type = "application/json; charset=utf-8")
      : status(s), body(std::move(b)), contentType(std::move(type)) {}

  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json; charset=utf-8";
  QByteArray location;  // a redirect's target
};

class THttpService {
 public:
  THttpService(QByteArray salt, TServiceState& state, TRequestLog& log, TPushServer& push,
               const TAssets& assets);

  void Install(httplib::Server& server);

  // Settings the control interface changes.
  void SetVersionReply(const QJsonObject& reply);
  QJsonObject VersionReply() const;
  // The installer as /download serves it: the stand-in, padded to the
  // version reply's "installerBytes" when that is larger (a big installer).
  QByteArray ServedInstaller() const;
  void SetClockOffsetMs(qint64 offset) { FClockOffsetMs = offset; }
  void SetTimeAsNumber(bool asNumber) { FTimeAsNumber = asNumber; }
  void ResetSettings();
  qint64 NowMs() const;
  // Ends injected delays and stalls at once (the connections are dropped),
  // so a stop never waits for them. A reset ends the ones running too.
  void Stop();
  int InFlight() const { return FInFlight; }  // requests being handled now
  // The follow-list layout of one resource for a user, as pushed on news.
  QJsonObject ResourceForUser(const QString& rid, const QString& user, const QString& base);
  // Adds `count` news to every follower of `rid` and, with `push`, sends
  // the connected ones the changed resource; returns the followers.
  QStringList AnnounceNews(const QString& rid, int count, const QString& base, bool push);

 private:
  void Dispatch(const httplib::Request& req, httplib::Response& res);
  TReply Handle(const QString& method, const QString& path, const QString& query, const QByteArray& body,
                const QString& user, const QString& base);
  TReply HandleApi(const QString& method, const QString& path, const QString& query, const QByteArray& body,
                   const QString& user, const QString& base, bool* known);
  TReply HandlePages(const QString& method, const QString& path, const QString& query, const QString& user,
                     const QString& base);

  QByteArray FSalt;
  TServiceState& FState;
  TRequestLog& FLog;
  TPushServer& FPush;
  const TAssets& FAssets;
  std::atomic<qint64> FClockOffsetMs{0};
  std::atomic<bool> FTimeAsNumber{false};
  std::atomic<int> FInFlight{0};
  // Waits delayMs, or less when the service stops or resets; true when it
  // was cut short.
  bool Hold(int delayMs);

  std::mutex FStopMutex;
  std::condition_variable FStopCv;
  bool FStopping = false;
  uint64_t FHoldGeneration = 0;  // raised by every reset
  mutable std::mutex FVersionMutex;
  QJsonObject FVersion;
};

// Whether a path belongs to the signed programming interface.
bool IsSignedPath(const QString& path);

}  // namespace zefo::refsvc
