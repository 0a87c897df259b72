#pragma once
// A reference service for one test: starts zefo-refservice on free loopback
// ports with a fresh data folder, waits for its ready line, and talks to its
// control interface. Stopped (SIGTERM) when the object goes.
//
// The implementation (RefService.cpp) belongs to the reference service work;
// this interface is what client tests code against.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace zefo::test {

struct TRecordedRequest {
  QString method;                          // "GET", "POST", "PUT"
  QString path;                            // without the query
  QString query;                           // raw query text, without "?"
  QList<QPair<QString, QString>> headers;  // in the order received
  QByteArray body;
  int status = 0;                             // HTTP status answered
  QString verdict;                            // "ok", "bad-token", "unsigned", ...
  QString Header(const QString& name) const;  // first value, name ignoring case
};

// What the next `count` requests to a path get instead of the normal reply.
struct TFailure {
  QString kind;      // "status", "delay", "malformed", "truncated", "stall", "close", "body"
  int status = 500;  // for "status"
  int delayMs = 0;   // for "delay" (then answered normally) and "stall" (half the body, then silence)
  QByteArray body;   // for "body": the exact reply body (status 200)
  int count = 1;     // how many requests; -1 for all until reset
};

// Failures to inject, by kind; a count of -1 lasts until the next reset.
TFailure Fault(const QString& kind, int count = 1);
TFailure StatusReply(int status, int count = 1);
TFailure BodyReply(const QByteArray& body, int count = 1);
// Held delayMs, then answered normally.
TFailure Delayed(int delayMs, int count = -1);
// Half the body, then silence for delayMs.
TFailure Stalled(int delayMs, int count = -1);

class RefService {
 public:
  explicit RefService(const QStringList& extraArgs = {});
  ~RefService();
  RefService(const RefService&) = delete;
  RefService& operator=(const RefService&) = delete;

  bool Ok() const { return FOk; }
  // Stops the service (SIGTERM); Restart starts it again on the same ports
  // with the same data folder (its users and certificates; the control
  // interface's settings are gone), with extraArgs for this start.
  void Stop();
  bool Restart(const QStringList& extraArgs = {});
  QString HttpUrl() const;  // "http://127.0.0.1:<port>", no trailing slash
  int HttpPort() const { return FHttpPort; }
  int PushPort() const { return FPushPort; }
  int ControlPort() const { return FControlPort; }
  QString CaFile() const { return FCaFile; }
  QString DataDir() const { return FDataDir; }

  // Points this process's ZEFO_SERVICE_URL, ZEFO_ROUTER_URL, ZEFO_FORUM_URL,
  // ZEFO_HOME_URL and ZEFO_PUSH_CA_FILE at this instance.
  void ExportEnvironment() const;

  // Control interface.
  QJsonValue Control(const QString& method, const QString& path, const QJsonObject& body = {});
  bool Push(const QString& user, const QByteArray& message);   // one framed message
  bool PushRaw(const QString& user, const QByteArray& bytes);  // bytes as they are (bad frames)
  bool InjectFailure(const QString& path, const TFailure& failure);
  QList<TRecordedRequest> Requests();
  bool ClearRequests();
  bool Reset();

  // Conveniences over Control().
  QJsonObject PushStatus();               // {"users":{name:{"connections","keepAlives"}},"queued":{}}
  bool SetEchoMode(const QString& mode);  // "none", "space", "newline", "alternate"
  // "sha256": true adds the installer's digest; "installerBytes": N pads the
  // installer download to N bytes.
  bool SetVersionReply(const QJsonObject& reply);
  bool SetFollows(const QString& user, const QStringList& rids);
  bool SetHistory(const QString& user, const QStringList& rids);  // newest first
  QStringList AddNews(const QString& rid, int count = 1);         // followers reached (pushed when connected)
  // Processes events (so the client under test runs) until `user` has a
  // push connection, at most `timeoutMs`.
  bool WaitForPushLogin(const QString& user, int timeoutMs = 10000);

 private:
  bool Launch(const QStringList& args);

  std::unique_ptr<QProcess> FProcess;
  bool FOk = false;
  int FHttpPort = 0, FPushPort = 0, FControlPort = 0;
  QString FCaFile, FDataDir;
};

}  // namespace zefo::test
