#pragma once
// One running client per user. The first start takes a lock file in the
// per-user runtime folder and listens on a per-user local socket; later
// starts find the lock taken and send their request ("show", "quit",
// "uninstall-query") over the socket instead.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class QLocalServer;

namespace zefo {

inline const QString kMsgShow = QStringLiteral("show");
inline const QString kMsgQuit = QStringLiteral("quit");
inline const QString kMsgUninstallQuery = QStringLiteral("uninstall-query");

// The client's channel, and the uninstall survey's own: the survey lets go
// of the client's lock, so a running client can be told to quit.
inline const QString kClientChannel = QStringLiteral("zefo-client");
inline const QString kUninstallChannel = QStringLiteral("zefo-uninstall");

class TInstanceChannel : public QObject {
  Q_OBJECT
 public:
  // name distinguishes the lock and socket; the product uses "zefo-client".
  explicit TInstanceChannel(const QString& name = kClientChannel, QObject* parent = nullptr);
  ~TInstanceChannel() override;

  // True when this process now owns the lock. Needs no application object,
  // so it runs before anything else at start.
  [[nodiscard]] bool TryLock();
  // The owner starts taking requests; needs the application's event loop.
  bool Listen();
  bool IsOwner() const { return FLocked; }
  // Stops listening and lets go of the lock, so another process can own
  // the channel while this one goes on.
  void Unlock();

  // Sends a request to the running owner and waits up to timeoutMs for its
  // one-line answer (empty when it sends none). Nothing when no owner answers.
  std::optional<QString> Send(const QString& message, int timeoutMs = 1000) const;

  // The handler answers a request; its return value goes back to the sender.
  using THandler = std::function<QString(const QString& message)>;
  void SetHandler(THandler handler) { FHandler = std::move(handler); }

  QString LockPath() const;
  QString SocketPath() const;

  // Longest request line taken; a connection that sends more without a line
  // break is dropped (it would otherwise grow the buffer without end).
  static constexpr qsizetype kMaxRequestLine = 256;

 signals:
  // A connection was dropped for sending an over-long request.
  void RequestRefused(qsizetype bytes);

 private:
  void OnNewConnection();

  QString FName;
  std::unique_ptr<QLockFile> FLock;
  QLocalServer* FServer = nullptr;
  bool FLocked = false;
  THandler FHandler;
};

}  // namespace zefo
