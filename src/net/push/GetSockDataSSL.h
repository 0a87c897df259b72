#pragma once
// The getter of the push connection: one object serves one TLS connection
// and each Get is one read cycle of the looping thread (keep-alive, then at
// most one message). A reconnect builds a new object.

#include <memory>

#include "net/Executable.h"
#include "net/push/PushFraming.h"
#include "net/push/PushTlsSocket.h"

namespace zefo {

class TGetSockDataSSL : public TGetDataBase {
 public:
  TGetSockDataSSL(TNotifyEvent onFail, QString ip, int port, QString userId);
  ~TGetSockDataSSL() override;

  // Worker thread. resultCode 1 with an empty text is a cycle without a
  // message; -1 means the connection is over.
  QString Get(int& resultCode) override;
  // Connects, shakes hands and sends the login line; true when connected.
  [[nodiscard]] bool Init();
  // Sends the keep-alive line; a failure is logged, not fatal by itself.
  void OnKeepAlive();
  void CleanUp();

  bool Initialized() const { return FInitialized; }
  QString ClassName() const override { return QStringLiteral("TGetSockDataSSL"); }

 private:
  std::unique_ptr<TPushTlsSocket> FSock;
  TPushFrameReader FReader;
  QString FIP;
  int FPort;
  QString FUserId;
  bool FInitialized = false;
};

}  // namespace zefo
