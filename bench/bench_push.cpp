// Costs of the push connection's message path: cutting received records
// into messages (small news items, and one message at the size bound),
// decoding, and routing by kind.

#include <benchmark/benchmark.h>

#include <vector>

#include "net/push/PushDispatch.h"
#include "net/push/PushFraming.h"
#include "net/push/PushProtocol.h"

namespace {

using namespace zefo;

QByteArray Frame(const QByteArray& payload) {
  const quint32 n = quint32(payload.size());
  QByteArray frame;
  frame.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
  return frame + payload;
}

// Hands out the same records over and over.
class LoopSource : public IPushByteSource {
 public:
  explicit LoopSource(std::vector<QByteArray> records) : FRecords(std::move(records)) {}
  TReadResult ReadChunk(int, QByteArray& chunk) override {
    chunk = FRecords[FNext];
    FNext = (FNext + 1) % FRecords.size();
    return TReadResult::Ok;
  }
  int LastErrorCode() const override { return 0; }

 private:
  std::vector<QByteArray> FRecords;
  size_t FNext = 0;
};

const QByteArray kNews =
    R"({"code":1,"message":"ResourceUpdate","result":[{"rid":"42","resName":"仙剑奇侠传","updateTime":"2026-12-12 20:00:00","placard":"http://p/42.jpg","updateCount":3}]})";

// 64 news messages per 16 KB-ish record, as a busy server would batch them.
void BM_PushSmallMessages(benchmark::State& state) {
  QByteArray record;
  for (int i = 0; i < 64; ++i) record += Frame(kNews);
  LoopSource source({record, QByteArray(" ")});
  TPushFrameReader reader(source);
  for (auto _ : state) benchmark::DoNotOptimize(reader.NextMessage(1000, 1000));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * (kNews.size() + 4));
}
BENCHMARK(BM_PushSmallMessages);

// One message at the bound, arriving in 16 KB records.
void BM_PushMaxPayload(benchmark::State& state) {
  QByteArray payload = R"({"code":1,"message":"m","pad":")";
  payload += QByteArray(push::kMaxPayload - payload.size() - 2, 'a');
  payload += R"("})";
  const QByteArray frame = Frame(payload);
  std::vector<QByteArray> records;
  for (qsizetype at = 0; at < frame.size(); at += 16384) records.push_back(frame.mid(at, 16384));
  LoopSource source(records);
  TPushFrameReader reader(source);
  for (auto _ : state) benchmark::DoNotOptimize(reader.NextMessage(1000, 1000));
  state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_PushMaxPayload)->Unit(benchmark::kMillisecond);

void BM_PushRoute(benchmark::State& state) {
  const QString text = QString::fromUtf8(kNews);
  for (auto _ : state) benchmark::DoNotOptimize(RoutePush(text));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushRoute);

}  // namespace
