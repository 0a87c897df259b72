/*
 * Runs the reference service as a child process and drives it through blocking HTTP calls to its
 * control port. Launch starts the binary with the data folder and port arguments, then parses the
 * single ready line for the three ports and the certificate authority file. Restart reuses those
 * ports. Each control helper goes through Control, which returns Undefined on any failure, so
 * helpers that read "ok" then give false. The TFailure builders set only the fields their kind
 * uses and leave the rest at the struct defaults.
 */
#include "RefService.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <csignal>

#include "TestEnv.h"

namespace zefo::test {
namespace {

// The start timeout bounds both the process start and the wait for the ready line. The control
// timeout bounds connecting, writing and reading the whole reply.
constexpr int kStartTimeoutMs = 20000;
constexpr int kControlTimeoutMs = 30000;

// ZEFO_REFSERVICE, when set and non-empty, names the binary. Otherwise it is taken from BinDir(),
// which is empty when ZEFO_BIN_DIR is unset, giving "/zefo-refservice".
QString ServiceBinary() {
  const QString fromEnv = qEnvironmentVariable("ZEFO_REFSERVICE");
  return fromEnv.isEmpty() ? BinDir() + QStringLiteral("/zefo-refservice") : fromEnv;
}

}  // namespace

// Left at status 500, delayMs 0 and an empty body; the other builders start from this and change
// one field.
TFailure Fault(const QString& kind, int count) {
  TFailure failure;
  failure.kind = kind;
  failure.count = count;
  return failure;
}

TFailure StatusReply(int status, int count) {
  TFailure failure = Fault(QStringLiteral("status"), count);
  failure.status = status;
  return failure;
}

TFailure BodyReply(const QByteArray& body, int count) {
  TFailure failure = Fault(QStringLiteral("body"), count);
  failure.body = body;
  return failure;
}

TFailure Delayed(int delayMs, int count) {
  TFailure failure = Fault(QStringLiteral("delay"), count);
  failure.delayMs = delayMs;
  return failure;
}

TFailure Stalled(int delayMs, int count) {
  TFailure failure = Fault(QStringLiteral("stall"), count);
  failure.delayMs = delayMs;
  return failure;
}

// Returns the first match, or an empty string when the header is absent, which cannot be told
// apart from a header with an empty value.
QString TRecordedRequest::Header(const QString& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

// Port 0 for all three lets the service choose free ports; the real ones come from the ready line.
// The data folder is made once here and kept across Restart.
RefService::RefService(const QStringList& extraArgs) {
  FDataDir = MakeTempDir(QStringLiteral("refservice"));
  FOk = Launch(QStringList{"--http-port", "0", "--push-port", "0", "--control-port", "0"} + extraArgs);
}

// Each launch makes a new QProcess, which destroys the one before. Stderr is forwarded to the
// test's output; stdout is kept back for the ready line.
bool RefService::Launch(const QStringList& args) {
  FProcess = std::make_unique<QProcess>();
  FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A test process that crashes must not leave its service running (and
  // holding the output pipe of whoever ran the test).
  FProcess->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  FProcess->start(ServiceBinary(), QStringList{"--data", FDataDir} + args);
  // On failure the ports from any earlier launch stay as they were.
  if (!FProcess->waitForStarted(kStartTimeoutMs)) {
    qWarning("RefService: cannot start %s", qPrintable(ServiceBinary()));
    return false;
  }
  // The ready line comes once; wait for it without running the event loop.
  static const QRegularExpression ready(
      QStringLiteral("^zefo-refservice ready http=(\\d+) push=(\\d+) control=(\\d+) ca=(\\S+)"));
  QByteArray out;
  const QDeadlineTimer deadline(kStartTimeoutMs);
  while (!out.contains('\n') && !deadline.hasExpired() && FProcess->state() == QProcess::Running) {
    // remainingTime() can be 0 once expired, or -1; the floor of 1 ms keeps the wait from being
    // zero or unbounded.
    FProcess->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    out += FProcess->readAllStandardOutput();
  }
  // With no newline, indexOf gives -1 and left(-1) is the whole buffer, so a partial line is still
  // tried.
  const auto m = ready.match(QString::fromUtf8(out.left(out.indexOf('\n'))));
  if (!m.hasMatch()) {
    qWarning("RefService: no ready line, got '%s'", out.constData());
    return false;
  }
  // For "ready http=41001 push=41002 control=41003 ca=/tmp/ca.pem" this stores 41001, 41002, 41003
  // and "/tmp/ca.pem".
  FHttpPort = m.captured(1).toInt();
  FPushPort = m.captured(2).toInt();
  FControlPort = m.captured(3).toInt();
  FCaFile = m.captured(4);
  return true;
}

RefService::~RefService() { Stop(); }

void RefService::Stop() {
  // Does nothing when never launched or already exited. Otherwise it sends SIGTERM, allows 10 s,
  // then kills and waits up to 5 s more.
  if (!FProcess || FProcess->state() == QProcess::NotRunning) return;
  FProcess->terminate();  // SIGTERM: the service stops cleanly
  if (!FProcess->waitForFinished(10000)) {
    FProcess->kill();
    FProcess->waitForFinished(5000);
  }
}

bool RefService::Restart(const QStringList& extraArgs) {
  Stop();
  // The previous ports are passed so clients keep their addresses. If no launch ever parsed a
  // ready line they are still 0, and the service picks fresh ports.
  FOk = Launch(QStringList{"--http-port", QString::number(FHttpPort), "--push-port",
                           QString::number(FPushPort), "--control-port", QString::number(FControlPort)} +
               extraArgs);
  return FOk;
}

QString RefService::HttpUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FHttpPort); }

void RefService::ExportEnvironment() const {
  // The service and router URLs both name the one HTTP port. Only this process's environment
  // changes; processes started later inherit it.
  qputenv("ZEFO_SERVICE_URL", HttpUrl().toUtf8());
  qputenv("ZEFO_ROUTER_URL", HttpUrl().toUtf8());
  qputenv("ZEFO_FORUM_URL", (HttpUrl() + QStringLiteral("/forum")).toUtf8());
  qputenv("ZEFO_HOME_URL", (HttpUrl() + QStringLiteral("/")).toUtf8());
  qputenv("ZEFO_PUSH_CA_FILE", FCaFile.toUtf8());
}

// A blocking HTTP/1.1 exchange with the control port: no event loop runs,
// so nothing of the client under test moves while a test talks to it.
QJsonValue RefService::Control(const QString& method, const QString& path, const QJsonObject& body) {
  // Undefined stands for every failure: no instance, no connection, write timeout, no end of
  // headers, or a body that is neither an array nor an object.
  if (!FOk) return QJsonValue::Undefined;
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(FControlPort));
  if (!socket.waitForConnected(kControlTimeoutMs)) return QJsonValue::Undefined;
  const QByteArray payload =
      body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
  // The path is percent-encoded except "/?&=", so a query passes through while, for example, a
  // space in a user name becomes %20.
  QByteArray request = method.toLatin1() + ' ' + QUrl::toPercentEncoding(path, "/?&=") +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!payload.isEmpty()) request += "Content-Type: application/json\r\n";
  // Content-Length is always sent (0 for no body); Content-Type only with a JSON payload.
  request += "Content-Length: " + QByteArray::number(payload.size()) + "\r\n\r\n" + payload;
  socket.write(request);
  if (!socket.waitForBytesWritten(kControlTimeoutMs)) return QJsonValue::Undefined;
  QByteArray reply;
  const QDeadlineTimer deadline(kControlTimeoutMs);
  // The request asks for Connection: close, so the reply ends when the service closes. Polling
  // every 100 ms keeps the deadline checked.
  while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    socket.waitForReadyRead(100);
    reply += socket.readAll();
  }
  // Picks up bytes that arrived together with the close.
  reply += socket.readAll();
  const int split = static_cast<int>(reply.indexOf("\r\n\r\n"));
  if (split < 0) return QJsonValue::Undefined;
  // The status line and headers are ignored, so an error status with a JSON body still gives its
  // value.
  const QJsonDocument doc = QJsonDocument::fromJson(reply.mid(split + 4));
  if (doc.isArray()) return doc.array();
  if (doc.isObject()) return doc.object();
  return QJsonValue::Undefined;
}

bool RefService::Push(const QString& user, const QByteArray& message) {
  // The message goes as UTF-8 text; PushRaw sends base64 so bytes that are not valid UTF-8 survive
  // JSON.
  return Control("POST", "/push", {{"user", user}, {"message", QString::fromUtf8(message)}})
      .toObject()
      .value("ok")
      .toBool();
}

bool RefService::PushRaw(const QString& user, const QByteArray& bytes) {
  return Control("POST", "/push", {{"user", user}, {"rawBase64", QString::fromLatin1(bytes.toBase64())}})
      .toObject()
      .value("ok")
      .toBool();
}

bool RefService::InjectFailure(const QString& path, const TFailure& failure) {
  // Every field is sent whatever the kind; the service uses the ones its kind needs.
  const QJsonObject body{{"path", path},
                         {"kind", failure.kind},
                         {"status", failure.status},
                         {"delayMs", failure.delayMs},
                         {"bodyBase64", QString::fromLatin1(failure.body.toBase64())},
                         {"count", failure.count}};
  return Control("POST", "/fail", body).toObject().value("ok").toBool();
}

QList<TRecordedRequest> RefService::Requests() {
  QList<TRecordedRequest> list;
  // A failed call gives an empty list, since toArray() of Undefined is empty. Each header arrives
  // as a [name, value] pair, and absent fields become empty strings or 0.
  for (const QJsonValue& v : Control("GET", "/requests").toArray()) {
    const QJsonObject o = v.toObject();
    TRecordedRequest r;
    r.method = o.value("method").toString();
    r.path = o.value("path").toString();
    r.query = o.value("query").toString();
    for (const QJsonValue& h : o.value("headers").toArray())
      r.headers.append({h.toArray().at(0).toString(), h.toArray().at(1).toString()});
    r.body = QByteArray::fromBase64(o.value("bodyBase64").toString().toLatin1());
    r.status = o.value("status").toInt();
    r.verdict = o.value("verdict").toString();
    list.append(r);
  }
  return list;
}

bool RefService::ClearRequests() { return Control("DELETE", "/requests").toObject().value("ok").toBool(); }

bool RefService::Reset() { return Control("POST", "/reset").toObject().value("ok").toBool(); }

QJsonObject RefService::PushStatus() { return Control("GET", "/push/status").toObject(); }

bool RefService::SetEchoMode(const QString& mode) {
  return Control("POST", "/push/echo", {{"mode", mode}}).toObject().value("ok").toBool();
}

bool RefService::SetVersionReply(const QJsonObject& reply) {
  return Control("POST", "/version", reply).toObject().value("ok").toBool();
}

bool RefService::SetFollows(const QString& user, const QStringList& rids) {
  return Control("POST", QStringLiteral("/users/%1/follows").arg(user),
                 {{"rids", QJsonArray::fromStringList(rids)}})
      .toObject()
      .value("ok")
      .toBool();
}

bool RefService::SetHistory(const QString& user, const QStringList& rids) {
  return Control("POST", QStringLiteral("/users/%1/history").arg(user),
                 {{"rids", QJsonArray::fromStringList(rids)}})
      .toObject()
      .value("ok")
      .toBool();
}

QStringList RefService::AddNews(const QString& rid, int count) {
  QStringList users;
  for (const QJsonValue& v :
       Control("POST", "/news", {{"rid", rid}, {"count", count}}).toObject().value("followers").toArray())
    users.append(v.toString());
  return users;
}

bool RefService::WaitForPushLogin(const QString& user, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  // The deadline is checked before asking, so a timeout of 0 returns false at once. Each round
  // makes a blocking status call, then runs a nested event loop for 20 ms so the client under test
  // can progress.
  while (!deadline.hasExpired()) {
    if (PushStatus().value("users").toObject().contains(user)) return true;
    // Let the client under test run for a moment before asking again.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return false;
}

}  // namespace zefo::test
