// The search filter over 5,000 resources: one keystroke's Filter for typical
// keywords (a frame is 16 ms; the goal is 4 ms), and the one-time Add that
// computes every name's forms.

#include <benchmark/benchmark.h>

#include <QString>

#include "ShowNames.h"
#include "ui/main/search/SearchModel.h"

namespace {

using namespace zefo;
using bench::kEntries;
using bench::Names;

// Builds the model once, on the first call, through a function-local static, so every Filter
// benchmark shares the same entries and the cost of Add stays out of their timings; ids run from
// 100000 to 100000 + kEntries - 1.
const TSearchModel& Model() {
  static const TSearchModel model = [] {
    TSearchModel m;
    const std::vector<QString> names = Names();
    for (int i = 0; i < kEntries; ++i) m.Add(QString::number(100000 + i), names[i]);
    return m;
  }();
  return model;
}

void BM_Filter(benchmark::State& state, const char* keyword) {
  const TSearchModel& model = Model();
  const QString text = QString::fromUtf8(keyword);
  // Only the last iteration's result size is kept; it becomes the "found" counter, so a keyword
  // that matches nothing reports 0.
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<int> result = model.Filter(text);
    found = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["found"] = static_cast<double>(found);
}
// Each capture registers the same function with another keyword: initials of growing length,
// upper-case letters, Chinese text, a digit, one named as matching nothing and the empty string.
BENCHMARK_CAPTURE(BM_Filter, h, "h")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, hl, "hl")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, hlm, "hlm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, HONGLOU, "HONGLOU")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, chinese, "楼梦")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, digit, "2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, no_match, "qqqzzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, empty, "")->Unit(benchmark::kMicrosecond);

void BM_Filter_PastedMegabyte(benchmark::State& state) {
  const TSearchModel& model = Model();
  // 1 << 20 = 1,048,576 copies of 'h', far longer than any name, so Filter is timed on oversized
  // pasted input.
  const QString text(1 << 20, QChar('h'));
  for (auto _ : state) benchmark::DoNotOptimize(model.Filter(text).size());
}
BENCHMARK(BM_Filter_PastedMegabyte)->Unit(benchmark::kMicrosecond);

// Every resource entering once: the upper-cased name and both pinyin forms.
void BM_Add5000(benchmark::State& state) {
  const std::vector<QString> names = Names();
  // The ids are made before the loop, so their string conversion stays out of the timing.
  std::vector<QString> ids;
  for (int i = 0; i < kEntries; ++i) ids.push_back(QString::number(100000 + i));
  for (auto _ : state) {
    // A fresh model on every pass, so each iteration times all kEntries Adds starting from empty.
    TSearchModel model;
    for (int i = 0; i < kEntries; ++i) model.Add(ids[i], names[i]);
    benchmark::DoNotOptimize(model.Count());
  }
}
BENCHMARK(BM_Add5000)->Unit(benchmark::kMillisecond);

}  // namespace
