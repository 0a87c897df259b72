// How long the offscreen main window takes to apply a batch of 2,000 added
// resources, then a batch of 200 updated ones, and how long a batch of 8,000
// additions keeps the panel from answering.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "data/T_JSON2Resources.h"
#include "data/store/LocalCache.h"
#include "net/Synchronize.h"
#include "session/ExternalResourceManager.h"
#include "session/Session.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/main/FormMain.h"

namespace {

using namespace zefo;

QString ListText(int count, int updates, int offset, bool posters = true) {
  QJsonArray result;
  for (int i = 0; i < count; ++i) {
    const QString rid = QString::number(100000 + offset + i);
    result.append(QJsonObject{
        {"rid", rid},
        {"resName", QStringLiteral("节目 ") + rid},
        {"updateTime", QStringLiteral("2026-%1-%2 08:00:00")
                           .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
        {"placard",
         posters ? QStringLiteral("http://127.0.0.1:1/p/") + rid + QStringLiteral(".png") : QString()},
        {"updateCount", updates}});
  }
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 1}, {"message", "ok"}, {"result", result}})
                               .toJson(QJsonDocument::Compact));
}

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<TIniHelper> ini;
  std::unique_ptr<TUserInfo> user;
  std::unique_ptr<TDataModule2> cache;
  std::unique_ptr<TSession> session;
  std::unique_ptr<TMainForm> form;
  Fixture() {
    ini = std::make_unique<TIniHelper>(dir.path() + QStringLiteral("/config.ini"));
    ini->WriteString(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QStringLiteral("BENCH"));
    user = std::make_unique<TUserInfo>(*ini);
    cache = std::make_unique<TDataModule2>();
    cache->init(dir.path() + QStringLiteral("/cache.db"));
    session = std::make_unique<TSession>(*ini, *user, *cache, QStringList());
    form = std::make_unique<TMainForm>(*session, QStringList());
    session->Start();
    form->show();
    session->LoadSubscriptions();  // the adding entry
  }
};

void BM_AddBatchOf2000(benchmark::State& state) {
  const auto added = TJSON2Resources::FromJSON(ListText(2000, 0, 0));
  for (auto _ : state) {
    state.PauseTiming();
    Fixture f;
    state.ResumeTiming();
    f.session->SubscriptionsMgr()->Merge(*added);
    state.PauseTiming();
    f.form.reset();
    f.session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddBatchOf2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A batch of 8,000 additions, until the panel answers again: the batch and
// the events it left queued (the goal is 100 ms).
void BM_AddBatchOf8000UntilAnswering(benchmark::State& state) {
  const auto added = TJSON2Resources::FromJSON(ListText(8000, 0, 0));
  for (auto _ : state) {
    state.PauseTiming();
    Fixture f;
    QCoreApplication::processEvents();
    state.ResumeTiming();
    f.session->SubscriptionsMgr()->Merge(*added);
    QCoreApplication::processEvents();
    state.PauseTiming();
    f.form.reset();
    f.session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddBatchOf8000UntilAnswering)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateBatchOf200(benchmark::State& state) {
  const auto added = TJSON2Resources::FromJSON(ListText(2000, 0, 0));
  const auto updated = TJSON2Resources::FromJSON(ListText(200, 3, 900));
  for (auto _ : state) {
    state.PauseTiming();
    Fixture f;
    f.session->SubscriptionsMgr()->Merge(*added);
    state.ResumeTiming();
    f.session->SubscriptionsMgr()->Merge(*updated);
    state.PauseTiming();
    f.form.reset();
    f.session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UpdateBatchOf200)->Unit(benchmark::kMillisecond)->Iterations(3);

// A pushed recommendation or wish feed of N resources without posters,
// until the panel answers again; the time should grow linearly with N.
void FeedUntilAnswering(benchmark::State& state, bool wish) {
  const QString text = ListText(int(state.range(0)), 0, 500000, false);
  for (auto _ : state) {
    state.PauseTiming();
    Fixture f;
    QCoreApplication::processEvents();
    state.ResumeTiming();
    (wish ? f.session->WishFeed() : f.session->RecommendFeed()).HandleData(text);
    QCoreApplication::processEvents();
    state.PauseTiming();
    f.form.reset();
    f.session.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
void BM_RecommendFeedUntilAnswering(benchmark::State& state) { FeedUntilAnswering(state, false); }
void BM_WishFeedUntilAnswering(benchmark::State& state) { FeedUntilAnswering(state, true); }
BENCHMARK(BM_RecommendFeedUntilAnswering)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000);
BENCHMARK(BM_WishFeedUntilAnswering)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir xdg;
  qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", xdg.path().toUtf8());
  // No service: every request fails at once and is not what is measured.
  qputenv("ZEFO_SERVICE_URL", "http://127.0.0.1:1");
  qputenv("ZEFO_ROUTER_URL", "http://127.0.0.1:1");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitSynchronize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
