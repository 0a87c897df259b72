#pragma once
// The push server: TLS on loopback. A client sends its login line (UTF-7,
// CR LF), then keep-alive lines; the server sends length-prefixed UTF-8 JSON
// messages and, when told to, answers keep-alives with the echo chunks (a
// lone blank or a lone line feed) that clients drop. All TLS I/O of one
// connection runs on that connection's thread; other threads hand it bytes
// through a queue and a wake-up pipe.

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace zefo::refsvc {

enum class TEchoMode { None, Space, Newline, Alternate };

class TPushServer {
 public:
  TPushServer();
  ~TPushServer();
  TPushServer(const TPushServer&) = delete;
  TPushServer& operator=(const TPushServer&) = delete;

  [[nodiscard]] bool Start(int port, const std::string& certFile, const std::string& keyFile,
                           std::string* error);
  void Stop();
  int Port() const { return FPort; }

  // A message as the wire carries it: 4-byte big-endian length, then the bytes.
  static QByteArray Frame(const QByteArray& payload);
  // Sends bytes as they are to every connection of `user`. With none
  // connected they wait for the next login when `queue` is set.
  // Returns the number of connections reached.
  int Send(const QString& user, const QByteArray& bytes, bool queue);
  // Closes every connection of a user (the client then reconnects).
  int Drop(const QString& user);
  void SetEchoMode(TEchoMode mode) { FEchoMode = mode; }
  // {"users": {name: {"connections": n, "keepAlives": k}}, "queued": {name: n}}
  QJsonObject Status() const;
  void Reset();  // drops queued messages and the echo mode

  struct TConnection;

 private:
  void AcceptLoop();
  void Serve(std::shared_ptr<TConnection> conn);
  void OnLogin(const std::shared_ptr<TConnection>& conn);
  void OnKeepAlive(TConnection& conn);
  void Forget(const std::shared_ptr<TConnection>& conn);

  SSL_CTX* FCtx = nullptr;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<TEchoMode> FEchoMode{TEchoMode::None};
  std::thread FAcceptThread;
  mutable std::mutex FMutex;
  std::vector<std::shared_ptr<TConnection>> FConnections;  // logged in
  struct TWorker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<TWorker> FWorkers;  // one per accepted connection, reaped when done
  QMap<QString, QList<QByteArray>> FQueued;
};

}  // namespace zefo::refsvc
