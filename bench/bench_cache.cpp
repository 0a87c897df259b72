// The local cache writing a follow list of 1,000 resources: a whole new
// list (1,000 removals and 1,000 additions), the same list again (1,000
// updates), and loading it for a user; and 5,000 new resources until they
// are in the file. Each benchmark checks what the file holds afterwards.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "data/DBResources.h"
#include "data/store/LocalCache.h"

namespace {

using namespace zefo;

constexpr int kResources = 1000;

void Fill(TCollection& list, char tag, int count = kResources) {
  for (int i = 0; i < count; ++i) {
    auto r = std::make_shared<TResourceInfo>();
    r->FdwResID = QStringLiteral("%1%2").arg(QLatin1Char(tag)).arg(i, 6, 10, QLatin1Char('0'));
    r->FstrResName = QStringLiteral("剧名 %1").arg(i);
    r->FRegion = QStringLiteral("大陆");
    r->FClass = QStringLiteral("古装");
    r->FdwTotalepisode = 40;
    r->FdwCurentepisode = i % 40;
    r->FstrUpdateTime = QStringLiteral("2026-05-01 20:15:00");
    r->FstrPoster = QStringLiteral("http://img.example/p/") + r->FdwResID + QStringLiteral(".jpg");
    r->FstrSummary = QString(200, QChar(0x5267));
    r->FstrStatus = QStringLiteral("更新至 12");
    r->FnYear = QStringLiteral("2026");
    list.Add(r->FdwResID, r);
  }
}

// How many resources the file holds for the user, read anew.
int CountInFile(TDataModule2& db) {
  TDBResources reader(db);
  reader.SetUserName(QStringLiteral("bench"));
  return reader.Count();
}

struct TCacheFixture {
  QTemporaryDir dir;
  TDataModule2 db;
  std::unique_ptr<TDBResources> cache;
  TCollection a, b;

  TCacheFixture() {
    if (!db.init(dir.filePath(QStringLiteral("cache.db")))) std::abort();
    cache = std::make_unique<TDBResources>(db);
    cache->SetUserName(QStringLiteral("bench"));
    Fill(a, 'a');
    Fill(b, 'b');
  }
};

void BM_AssignNewList1000(benchmark::State& state) {
  TCacheFixture f;
  f.cache->Assign(f.a);
  bool useB = true;
  for (auto _ : state) {
    f.cache->Assign(useB ? f.b : f.a);
    useB = !useB;
  }
  if (CountInFile(f.db) != kResources) state.SkipWithError("the list is not in the file");
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_AssignNewList1000)->Unit(benchmark::kMillisecond);

void BM_AssignSameList1000(benchmark::State& state) {
  TCacheFixture f;
  f.cache->Assign(f.a);
  for (auto _ : state) f.cache->Assign(f.a);
  if (CountInFile(f.db) != kResources) state.SkipWithError("the list is not in the file");
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_AssignSameList1000)->Unit(benchmark::kMillisecond);

// A follow list of 5,000 resources the cache has never seen, written for a
// user (5,000 rows and 5,000 links in one batch), as the window does it:
// with the cache records the request's thread made of the list, from the
// window's call until the writer thread has committed it (read back from
// the file before the next run). The window's thread's own share is counter
// "uiThread_ms".
void BM_AssignNewResources5000(benchmark::State& state) {
  using TClock = std::chrono::steady_clock;
  TCollection list;
  Fill(list, 'n', 5000);
  const TPreparedCacheRecords prepared(list);
  double uiThread = 0;
  for (auto _ : state) {
    QTemporaryDir dir;
    TDataModule2 db;
    if (!db.init(dir.filePath(QStringLiteral("cache.db")))) std::abort();
    auto cache = std::make_unique<TDBResources>(db, TCacheWriting::Background);
    cache->SetUserName(QStringLiteral("bench"));
    const auto start = TClock::now();
    cache->Assign(list, &prepared);
    const auto handedOver = TClock::now();
    cache->Flush();
    state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
    uiThread += std::chrono::duration<double>(handedOver - start).count();
    if (!cache->LastError().isEmpty() || CountInFile(db) != 5000)
      state.SkipWithError("the list is not in the file");
  }
  state.counters["uiThread_ms"] = uiThread * 1000 / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_AssignNewResources5000)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

void BM_LoadUser1000(benchmark::State& state) {
  TCacheFixture f;
  f.cache->Assign(f.a);
  for (auto _ : state) f.cache->SetUserName(QStringLiteral("bench"));
  if (f.cache->Count() != kResources) state.SkipWithError("the list was not loaded");
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_LoadUser1000)->Unit(benchmark::kMillisecond);

}  // namespace
