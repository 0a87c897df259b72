#include "platform/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace zefo {
namespace {

QString RuntimeDir() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

TInstanceChannel::TInstanceChannel(const QString& name, QObject* parent) : QObject(parent), FName(name) {}

TInstanceChannel::~TInstanceChannel() {
  if (FServer) FServer->close();
  if (FLock) FLock->unlock();
}

QString TInstanceChannel::LockPath() const {
  return RuntimeDir() + QLatin1Char('/') + FName + QStringLiteral(".lock");
}
QString TInstanceChannel::SocketPath() const {
  return RuntimeDir() + QLatin1Char('/') + FName + QStringLiteral(".sock");
}

bool TInstanceChannel::TryLock() {
  if (FLocked) return true;
  FLock = std::make_unique<QLockFile>(LockPath());
  // The lock names its owner's process id, so the lock of a crashed client
  // is taken over instead of blocking every later start.
  FLock->setStaleLockTime(0);
  if (!FLock->tryLock(0)) {
    FLock.reset();
    return false;
  }
  FLocked = true;
  return true;
}

void TInstanceChannel::Unlock() {
  if (FServer) {
    // Later: Unlock may run inside a request's handler, on a socket the
    // server owns.
    FServer->close();
    FServer->deleteLater();
    FServer = nullptr;
  }
  if (FLock) FLock->unlock();
  FLock.reset();
  FLocked = false;
}

bool TInstanceChannel::Listen() {
  if (!FLocked) return false;
  if (FServer) return FServer->isListening();
  // The lock is ours, so a socket left by a crashed owner can go.
  QLocalServer::removeServer(SocketPath());
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(FServer, &QLocalServer::newConnection, this, &TInstanceChannel::OnNewConnection);
  return FServer->listen(SocketPath());
}

void TInstanceChannel::OnNewConnection() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      const QByteArray head = socket->peek(kMaxRequestLine + 1);
      const qsizetype end = head.indexOf('\n');
      if (end < 0) {
        if (head.size() > kMaxRequestLine) {
          const qsizetype bytes = socket->bytesAvailable();
          socket->abort();
          emit RequestRefused(bytes);
        }
        return;
      }
      const QString message = QString::fromUtf8(socket->read(end + 1)).trimmed();
      const QString answer = FHandler ? FHandler(message) : QString();
      socket->write(answer.toUtf8() + '\n');
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}

std::optional<QString> TInstanceChannel::Send(const QString& message, int timeoutMs) const {
  // The owner may have taken the lock a moment ago and not be listening
  // yet (two starts at once), so keep trying until the deadline.
  const QDeadlineTimer deadline(timeoutMs);
  while (true) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (socket.waitForConnected(qMax(1, static_cast<int>(deadline.remainingTime())))) {
      socket.write(message.toUtf8() + '\n');
      socket.flush();
      while (!socket.canReadLine()) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(qMax(1, static_cast<int>(deadline.remainingTime()))))
          return std::nullopt;
      }
      return QString::fromUtf8(socket.readLine()).trimmed();
    }
    if (deadline.hasExpired()) return std::nullopt;
    QThread::msleep(20);
  }
}

}  // namespace zefo
