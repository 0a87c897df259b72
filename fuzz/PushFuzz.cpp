// Arbitrary byte streams through the push framing, the keep-alive echo
// filter, the message routing and the router reply handler.
//
// Input layout: a list of steps. A control byte 0xFF is a read that times
// out, 0xFE a stop request; any other control byte c is followed by a chunk
// of (c % 64) + 1 bytes as one received record. The end of the input is a
// closed connection.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/push/IpHandler.h"
#include "net/push/PushDispatch.h"
#include "net/push/PushFraming.h"
#include "net/push/PushProtocol.h"

namespace {

using namespace zefo;

struct TStep {
  TReadResult result;
  QByteArray chunk;
};

class FuzzSource : public IPushByteSource {
 public:
  FuzzSource(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
      const uint8_t control = data[i++];
      if (control == 0xFF) {
        FSteps.push_back({TReadResult::TimedOut, {}});
      } else if (control == 0xFE) {
        FSteps.push_back({TReadResult::Cancelled, {}});
      } else {
        const size_t n = std::min<size_t>(size - i, control % 64 + 1);
        FSteps.push_back({TReadResult::Ok, QByteArray(reinterpret_cast<const char*>(data + i), int(n))});
        i += n;
      }
    }
  }
  TReadResult ReadChunk(int, QByteArray& chunk) override {
    ++FCalls;
    if (FNext >= FSteps.size()) return TReadResult::Closed;
    chunk = FSteps[FNext].chunk;
    return FSteps[FNext++].result;
  }
  int LastErrorCode() const override { return ECONNRESET; }
  size_t Calls() const { return FCalls; }
  size_t Steps() const { return FSteps.size(); }

 private:
  std::vector<TStep> FSteps;
  size_t FNext = 0;
  size_t FCalls = 0;
};

class CountingHandler : public IHandleData {
 public:
  void HandleData(const QString& data) override {
    if (data.isEmpty()) abort();  // empty texts are never routed
    ++count;
  }
  int count = 0;
};

class CountingFollowList : public IPushFollowList {
 public:
  void MergePushed(const QString& text) override {
    if (text.isEmpty()) abort();
    ++count;
  }
  int count = 0;
};

class NullIpReceiver : public IIpReceiver {
 public:
  void OnIp(const QString& ip, int port) override {
    if (ip.isEmpty() || port < 1 || port > 65535) abort();
  }
  void OnIpFail() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSource source(data, size);
  TPushFrameReader reader(source);
  auto recommend = std::make_shared<CountingHandler>();
  auto wish = std::make_shared<CountingHandler>();
  auto follow = std::make_shared<CountingFollowList>();
  const TPushTargets targets{recommend, wish, follow};
  TIpHandler ipHandler(std::make_shared<NullIpReceiver>());

  // Every cycle consumes at least one step, so the closed end is reached.
  for (size_t cycles = 0; cycles <= source.Steps() + 1; ++cycles) {
    const TPushCycle cycle = reader.NextMessage(1000, 100);
    if (cycle.resultCode != 1 && cycle.resultCode != -1) abort();
    if (cycle.resultCode < 0) {
      if (!cycle.text.isEmpty()) abort();
      break;
    }
    if (cycle.text.size() > push::kMaxPayload) abort();
    DispatchPushText(cycle.text, targets);
    ipHandler.HandleData(cycle.text);
  }
  // A message ends with its last byte: no read past the closed end.
  if (source.Calls() > source.Steps() + 1) abort();
  return 0;
}
