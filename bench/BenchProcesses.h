#pragma once
// What the benchmarks that start real processes share: the programs beside
// them, the reference service (and its control interface), and a private
// Xvfb.

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTcpSocket>

namespace zefo::bench {

inline QString Bin(const char* name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

struct TService {
  QProcess process;
  int http = 0, control = 0;
  QString ca;
  bool Start(const QString& dir) {
    process.start(Bin("zefo-refservice"),
                  {"--http-port", "0", "--push-port", "0", "--control-port", "0", "--data", dir});
    if (!process.waitForStarted(10000)) return false;
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(10000)) out += process.readAllStandardOutput();
    const auto m =
        QRegularExpression("http=(\\d+) push=(\\d+) control=(\\d+) ca=(\\S+)").match(QString::fromUtf8(out));
    if (!m.hasMatch()) return false;
    http = m.captured(1).toInt();
    control = m.captured(3).toInt();
    ca = m.captured(4);
    return true;
  }
  // A request to the control interface, sent on a connection already open
  // (so the time of the send is the caller's to take); its whole reply.
  static QByteArray Request(QTcpSocket& socket, const QByteArray& method, const QByteArray& path,
                            const QByteArray& body) {
    Send(socket, method, path, body);
    return Reply(socket);
  }
  static void Send(QTcpSocket& socket, const QByteArray& method, const QByteArray& path,
                   const QByteArray& body) {
    socket.write(method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                 body);
    socket.waitForBytesWritten(5000);
  }
  static QByteArray Reply(QTcpSocket& socket) {
    QByteArray reply;
    while (socket.waitForReadyRead(5000)) reply += socket.readAll();
    return reply;
  }
  bool Connect(QTcpSocket& socket) const {
    socket.connectToHost("127.0.0.1", quint16(control));
    return socket.waitForConnected(5000);
  }
  // A POST to the control interface; true when it answered 200.
  bool Control(const QByteArray& path, const QByteArray& body) {
    QTcpSocket socket;
    return Connect(socket) && Request(socket, "POST", path, body).startsWith("HTTP/1.1 200");
  }
  // A GET of the control interface: its JSON answer (empty without one).
  QJsonObject Get(const QByteArray& path) {
    QTcpSocket socket;
    if (!Connect(socket)) return {};
    const QByteArray reply = Request(socket, "GET", path, {});
    return QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).object();
  }
  // From now on the follow list is answered with these shows.
  bool AnswerFollowList(const QJsonArray& shows) {
    const QByteArray list =
        QJsonDocument(QJsonObject{{"code", 1}, {"result", shows}}).toJson(QJsonDocument::Compact);
    const QJsonObject answer{{"path", "/resource"},
                             {"kind", "body"},
                             {"status", 200},
                             {"body", QString::fromUtf8(list)},
                             {"count", -1}};
    return Control("/fail", QJsonDocument(answer).toJson(QJsonDocument::Compact));
  }
  ~TService() {
    process.terminate();
    process.waitForFinished(5000);
  }
};

struct TXServer {
  QProcess process;
  QString display;
  bool Start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return false;
    // -displayfd 1: Xvfb picks a free display and writes its number when ready.
    process.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!process.waitForStarted(5000)) return false;
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(10000)) out += process.readAllStandardOutput();
    if (!out.contains('\n')) return false;
    display = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    return true;
  }
  ~TXServer() {
    process.terminate();
    process.waitForFinished(5000);
  }
};

}  // namespace zefo::bench
