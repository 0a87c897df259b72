/*
 * Drives one TLS push connection for the looping worker. Get connects on first use (TCP connect,
 * TLS handshake, then the login line carrying the user id), sends a keep-alive, and reads at most
 * one framed message through FReader, which reads from the same socket. Init sets FInitialized
 * only after every step succeeds. CleanUp clears it, closes the socket and empties the reader, and
 * does nothing when the flag is already clear.
 */
#include "net/push/GetSockDataSSL.h"

#include <cstring>

#include "net/push/PushProtocol.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"
#include "shell/Delays.h"

namespace zefo {

TGetSockDataSSL::TGetSockDataSSL(TNotifyEvent onFail, QString ip, int port, QString userId)
    : TGetDataBase(std::move(onFail)),
      FSock(std::make_unique<TPushTlsSocket>()),
      FReader(*FSock),
      FIP(std::move(ip)),
      FPort(port),
      FUserId(std::move(userId)) {
  LogHigh(QStringLiteral("TGetSockDataSSL.Create"));
}

TGetSockDataSSL::~TGetSockDataSSL() {
  CleanUp();
  FSock.reset();
  LogHigh(QStringLiteral("TGetSockDataSSL.Destroy"));
}

bool TGetSockDataSSL::Init() {
  if (FInitialized) return true;
  // Drops any bytes left from an earlier connection, so the framing starts on a fresh stream.
  FReader.Clear();
  if (!FSock->Connect(FIP, FPort, push::kConnectTimeoutMs)) {
    LogError(QStringLiteral("Socket connection error."));
    FSock->Close();
    return false;
  }
  LogHigh(QStringLiteral("Socket connected."));
  if (!FSock->Handshake(FIP, push::kConnectTimeoutMs)) {
    LogError(QStringLiteral("Socket connection error."));
    FSock->Close();
    return false;
  }
  LogHigh(QStringLiteral("SSL Connected."));

  const int sent = FSock->Send(EncodeUtf7Line(FUserId), push::kSendTimeoutMs);
  // Zero bytes sent counts as a failure, the same as an error.
  if (sent <= 0) {
    LogError(QString::asprintf("Send nRet <= 0: %d", sent));
    FSock->Close();
    return false;
  }
  FInitialized = true;
  LogHigh(QStringLiteral("Leave TGetSockDataSSL.Init"));
  return true;
}

void TGetSockDataSSL::OnKeepAlive() {
  if (!FInitialized) return;
  // The keep-alive is a single space; a failed send is only logged.
  if (FSock->Send(EncodeUtf7Line(QStringLiteral(" ")), push::kSendTimeoutMs) < 1)
    LogError(QString::asprintf("TGetSockDataSSL.OnKeepAlive send error:%d", FSock->LastErrorCode()));
}

QString TGetSockDataSSL::Get(int& resultCode) {
  resultCode = -1;
  LogHigh(QStringLiteral("Enter TGetSockDataSSL.Get"));
  if (!FInitialized && !Init()) {
    CleanUp();
    return QString();
  }
  OnKeepAlive();
  TPushCycle cycle = FReader.NextMessage(DelayMs(TDelay::PushLengthWait), DelayMs(TDelay::PushPayloadWait));
  resultCode = cycle.resultCode;
  // Only a negative code tears the connection down. Code 1 with an empty text means the wait
  // passed with nothing pushed, and the connection stays open.
  if (resultCode < 0) CleanUp();
  return cycle.text;
}

void TGetSockDataSSL::CleanUp() {
  if (!FInitialized) return;
  FInitialized = false;
  FSock->Close();
  FReader.Clear();
  LogHigh(QStringLiteral("TGetSockDataSSL.CleanUp"));
}

}  // namespace zefo
