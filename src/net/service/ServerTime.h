#pragma once
// The server-time exchange: learns the clock difference once at start and
// retries every 5 seconds while the request fails.

#include "net/GetHttpData.h"

namespace zefo {

// Plain (unsigned) GET of the service's clock.
class TServerTimeRequest : public TGetHttpData {
 public:
  explicit TServerTimeRequest(TNotifyEvent onFail);
  QString ClassName() const override { return QStringLiteral("TServerTimeRequest"); }
};

class TServerTimeRequestHandler : public IHandleData {
 public:
  // Learns the difference from a reply with "code" 1 and a numeric
  // "result"; anything else leaves it as it is.
  void HandleData(const QString& data) override;
};

// Main thread. Starts the exchange; a failed request is repeated after
// DelayMs(TDelay::ServerTimeRetry), without limit, until a reply arrives or
// the application quits.
void RequestServerTime();

}  // namespace zefo
