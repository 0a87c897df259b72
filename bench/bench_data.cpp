// Costs of the resource data: converting a follow-list reply, assigning it
// to an observed collection, ordering episode keys and paging them.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>

#include "data/ResourceInfo.h"
#include "data/T_CollectionSubject.h"
#include "data/T_JSON2Resources.h"
#include "data/T_ResourceManager.h"
#include "data/episodes/EpisodePager.h"
#include "data/store/PosterStore.h"
#include "shell/Defines.h"

namespace {

using namespace zefo;

// Builds a follow-list reply of `count` resources with consecutive rids from firstId (count 3,
// firstId 10000 gives 10000, 10001, 10002). Category cycles 1 to 4, updateCount cycles 0 to 2, and
// records with i % 4 == 2 carry a different currentEpisode, so the converter sees varied records;
// the 200-character summary adds bulk to each one.
QString FollowListText(int count, int firstId = 10000) {
  QJsonArray result;
  for (int i = 0; i < count; ++i) {
    const QString rid = QString::number(firstId + i);
    result.append(QJsonObject{{"rid", rid},
                              {"resName", "剧集 " + rid},
                              {"category", 1 + i % 4},
                              {"totalEpisode", 40},
                              {"currentEpisode", i % 4 == 2 ? 20261201 : 12},
                              {"updateTime", "2026-12-01 08:00:00"},
                              {"placard", "http://127.0.0.1:18080/poster/" + rid + ".png"},
                              {"summary", QString(200, QChar(0x4e2d))},
                              {"status", "更新至12集"},
                              {"year", "2026"},
                              {"updateCount", i % 3},
                              {"madeinlist", "内地"},
                              {"playstype", "古装"}});
  }
  // The array sits under "result" beside code 1, and the text comes back as a QString, so callers
  // build it once outside the timed loop.
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 1}, {"result", result}}).toJson());
}

void BM_ConvertFollowList(benchmark::State& state) {
  const QString text = FollowListText(int(state.range(0)));
  for (auto _ : state) {
    // Only this conversion is timed, over 100 and 1000 resources.
    auto list = TJSON2Resources::FromJSON(text);
    // Keeps the converted list from being dropped as unused.
    benchmark::DoNotOptimize(list);
  }
  // Counting resources as items makes the report read as resources per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertFollowList)->Arg(100)->Arg(1000);

// The figure: a follow-list reply of 5,000 resources (about 5.5 MB)
// converted and assigned to the follow list, from the text the request
// hands over (Arg 0) or from the reply's bytes (Arg 1).
class TNoDownloads : public IDownloader {
 public:
  // Accepts every request and does nothing, so the manager under test starts no downloads.
  bool StartDownload(const IDownloadRequestPtr&, const IDownloadCallBackPtr&) override { return true; }
};

void BM_ConvertAndAssignFollowList5000(benchmark::State& state) {
  using TClock = std::chrono::steady_clock;
  QTemporaryDir data;
  // XDG_DATA_HOME points at a fresh temporary folder before the reset, so data written during the
  // run lands there; the reset is repeated at the end, before `data` removes the folder.
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  ResetAppDataDirForTesting();
  const QString text = FollowListText(5000);
  const QByteArray bytes = text.toUtf8();
  state.counters["MB"] = bytes.size() / 1e6;
  for (auto _ : state) {
    // A new, empty manager each iteration, made before the clock starts, so its creation is not
    // timed.
    auto follow = TResourceManager::Create(std::make_shared<TNoDownloads>());
    const auto start = TClock::now();
    // Arg 0 reads the QString overload and Arg 1 the UTF-8 bytes.
    const TListReply reply = state.range(0) ? ReadListReply(bytes) : ReadListReply(text);
    if (reply.list) follow->Assign(*reply.list);
    state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
    // A reply that fails to parse leaves the count below 5000 and marks the run failed instead of
    // reporting a short time.
    if (follow->Count() != 5000) state.SkipWithError("the list was not assigned");
  }
  ResetAppDataDirForTesting();
}
BENCHMARK(BM_ConvertAndAssignFollowList5000)
    ->ArgName("fromBytes")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

class TCountingObserver : public IObserver {
 public:
  // Adds up changes across every notification of every iteration.
  void Update(const std::vector<TCollectionChange>& changes) override { count += changes.size(); }
  size_t count = 0;
};

// Half of the reply is new, half refreshes records the list already holds.
void BM_AssignOverlappingFollowList(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto before = TJSON2Resources::FromJSON(FollowListText(n, 10000));
  // With n 1000, before holds rids 10000 to 10999 and after holds 10500 to 11499, so 500 overlap
  // and 500 are new.
  const auto after = TJSON2Resources::FromJSON(FollowListText(n, 10000 + n / 2));
  TCountingObserver observer;
  for (auto _ : state) {
    // Filling the list and subscribing are untimed; only the second Assign and its notification
    // are measured.
    state.PauseTiming();
    TCollectionSubject follow;
    follow.Assign(*before);
    // Subscribing after the first Assign keeps its changes out of the count.
    follow.Subscribe(&observer);
    state.ResumeTiming();
    follow.Assign(*after);
  }
  benchmark::DoNotOptimize(observer.count);
}
BENCHMARK(BM_AssignOverlappingFollowList)->Arg(1000);

QStringList EpisodeKeys(int count) {
  QStringList keys;
  // Counting down gives reversed input; every tenth number also gets a composite key, so 2000
  // yields 2000 plain and 200 composite keys.
  for (int i = count; i > 0; --i) {
    keys << QString::number(i);
    if (i % 10 == 0) keys << MakeEpisodeKey(QString::number(i), "2", "1450");
  }
  return keys;
}

void BM_SortEpisodeKeys(benchmark::State& state) {
  const QStringList keys = EpisodeKeys(int(state.range(0)));
  for (auto _ : state) {
    // A fresh copy each time, so every sort starts from the same reversed order.
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& l, const QString& r) { return CompareEpisodeKeys(l, r) < 0; });
    benchmark::DoNotOptimize(sorted);
  }
}
BENCHMARK(BM_SortEpisodeKeys)->Arg(2000);

void BM_PageEpisodes(benchmark::State& state) {
  const QStringList keys = EpisodeKeys(int(state.range(0)));
  for (auto _ : state) {
    // A new pager per iteration times loading together with paging.
    TPager pager;
    pager.LoadAllEp(keys);
    pager.SetPageLength(50);
    QStringList page;
    for (int i = 0; i < pager.GetPageCount(); ++i) {
      pager.SetPageIdx(i);
      pager.QueryCurEps(page);
    }
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PageEpisodes)->Arg(2000);

// The poster look-up on every addition to the follow list, in a folder that
// already holds a poster for each of n resources.
void BM_FindPosterFile(benchmark::State& state) {
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  ResetAppDataDirForTesting();
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) {
    // One-byte files named by rid, 10000 to 10000+n-1.
    QFile file(GetPosterDir() + QString::number(10000 + i) + ".png");
    if (file.open(QIODevice::WriteOnly)) file.write("x");
  }
  int i = 0;
  for (auto _ : state) {
    // Half of the look-ups find nothing, as for newly followed resources.
    benchmark::DoNotOptimize(FindPosterFile(QString::number(10000 + (i++ % (2 * n)))));
  }
  ResetAppDataDirForTesting();
}
BENCHMARK(BM_FindPosterFile)->Arg(100)->Arg(1000);

}  // namespace
