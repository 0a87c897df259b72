// Costs paid on every signed request before it leaves: the token, the form
// body and the header list.

#include <benchmark/benchmark.h>

#include "net/GetHttpData.h"
#include "net/HttpTransfer.h"
#include "net/service/HeaderGet.h"

namespace {

void BM_MakeToken(benchmark::State& state) {
  const QString salt = QStringLiteral("Zf7kQ2mX9pL4vN8rT3wB6yC1hJ5dG0");
  // The time argument is bumped before every call, so no two iterations make a token from the same
  // inputs.
  int64_t time = 1700000000000LL;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zefo::MakeToken(salt, QStringLiteral("user123"), QString(), QString(), ++time));
  }
}
BENCHMARK(BM_MakeToken);

void BM_FormBody(benchmark::State& state) {
  // The last line's value holds Chinese text, spaces and an ampersand, so the timing covers more
  // than plain ASCII key=value pairs.
  const QStringList lines = {QStringLiteral("softVersion=1.1.3"), QStringLiteral("code=10"),
                             QStringLiteral("behavior=5"),
                             QStringLiteral("result=希望多一些美剧，谢谢！ & more")};
  for (auto _ : state) benchmark::DoNotOptimize(zefo::FormBodyFromLines(lines));
}
BENCHMARK(BM_FormBody);

void BM_EncodeUnsafeUrl(benchmark::State& state) {
  // The rid value carries a space, the one character in this URL outside the usual URL character
  // set.
  const QString url =
      QStringLiteral("http://127.0.0.1:18080/play/progress?episode=7&minEpisode=1&rid=a b&site=qq");
  for (auto _ : state) benchmark::DoNotOptimize(zefo::EncodeUnsafeUrlChars(url));
}
BENCHMARK(BM_EncodeUnsafeUrl);

}  // namespace
