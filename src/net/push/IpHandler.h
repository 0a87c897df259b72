#pragma once
// The router's answer to "where is the push server?".

#include <memory>

#include "net/NetInterfaces.h"

namespace zefo {

class IIpReceiver {
 public:
  virtual ~IIpReceiver() = default;
  // The push address has arrived.
  virtual void OnIp(const QString& ip, int port) = 0;
  // The query failed or its reply was unusable.
  virtual void OnIpFail() = 0;
};
using IIpReceiverPtr = std::shared_ptr<IIpReceiver>;

// Reads {"code":1,"result":{"ip":..,"port":..}}; any other code, text that
// is not a JSON object, a missing or mistyped field, an empty ip or a port
// outside 1..65535 is a failure.
class TIpHandler : public IHandleData {
 public:
  explicit TIpHandler(IIpReceiverPtr receiver) : Freceiver(std::move(receiver)) {}
  void HandleData(const QString& data) override;

 private:
  IIpReceiverPtr Freceiver;
};

}  // namespace zefo
