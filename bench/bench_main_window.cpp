// How long the offscreen main window takes to apply a batch of 2,000 added
// resources, then a batch of 200 updated ones, and how long a follow-list
// reply that adds 8,000 keeps the panel from answering. Set-up and teardown
// stay out of every timing (manual time), and each run checks its result.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <memory>

#include "data/T_JSON2Resources.h"
#include "data/store/LocalCache.h"
#include "net/Executable.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "session/ExternalResourceManager.h"
#include "session/Session.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/main/FollowListView.h"
#include "ui/main/FormMain.h"

namespace {

using namespace zefo;

// Posters come from a server that takes the connection and never answers,
// as a far one that is slower than the window: no poster arrives while a
// batch is timed. Each fixture ends the transfers it left.
QString gPosterServer = QStringLiteral("http://127.0.0.1:1");

QString ListText(int count, int updates, int offset, bool posters = true) {
  QJsonArray result;
  for (int i = 0; i < count; ++i) {
    const QString rid = QString::number(100000 + offset + i);
    result.append(
        QJsonObject{{"rid", rid},
                    {"resName", QStringLiteral("节目 ") + rid},
                    {"updateTime", QStringLiteral("2026-%1-%2 08:00:00")
                                       .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                       .arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                    {"placard", posters ? gPosterServer + QStringLiteral("/p/") + rid + QStringLiteral(".png")
                                        : QString()},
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
  ~Fixture() {
    form.reset();
    session.reset();
    TWorkerRegistry::ShutdownAll(5000);
    TWorkerRegistry::ResetShutdownForTesting();
  }
  int Rows() const { return form->FollowList().Model().Count(); }
};

// The follow-list request with the reply's bytes at hand: the text is made
// on the request's thread, as the HTTP getter makes it.
class TReplyBytes : public TGetDataBase {
 public:
  explicit TReplyBytes(QByteArray bytes) : FBytes(std::move(bytes)) {}
  QString Get(int& resultCode) override {
    resultCode = 0;
    return QString::fromUtf8(FBytes);
  }

 private:
  QByteArray FBytes;
};

using TClock = std::chrono::steady_clock;
double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

// The interface thread's own clock: the processor time it spent, which
// while it waits for events (and a worker converts) does not run. What it
// adds up is how long the interface did not answer.
class TThreadClock {
 public:
  TThreadClock() : FStart(Now()) {}
  double Seconds() const { return Now() - FStart; }

 private:
  static double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  }
  double FStart;
};

// Runs the event loop until done() holds (at most 60 s), sleeping while
// nothing comes, so that waiting is not counted as busy.
template <typename Done>
bool RunUntil(Done done) {
  QElapsedTimer limit;
  limit.start();
  QTimer wake;  // looks at done() now and then even if nothing comes
  wake.start(20);
  while (!done()) {
    if (limit.hasExpired(60000)) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void BM_AddBatchOf2000(benchmark::State& state) {
  const auto added = TJSON2Resources::FromJSON(ListText(2000, 0, 0));
  for (auto _ : state) {
    auto f = std::make_unique<Fixture>();
    const auto start = TClock::now();
    f->session->SubscriptionsMgr()->Merge(*added);
    state.SetIterationTime(Seconds(TClock::now() - start));
    if (f->Rows() != 2000) state.SkipWithError("the batch was not applied");
  }
}
BENCHMARK(BM_AddBatchOf2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A follow-list reply adding 8,000 resources to a list of 1,000, from the
// reply's bytes as the request hands them over until the panel answers
// again with the list applied and painted: the interface thread's own time
// meanwhile (the goal is one frame). The wall time until the list is on
// screen, conversion on other threads included, is counter "untilShown".
void BM_AddBatchOf8000UntilAnswering(benchmark::State& state) {
  const QString before = ListText(1000, 0, 0);
  const QByteArray bytes = ListText(9000, 0, 0).toUtf8();
  double untilShown = 0;
  for (auto _ : state) {
    auto f = std::make_unique<Fixture>();
    f->session->Chain().OnSubscriptions(before);
    if (!RunUntil([&] { return f->Rows() == 1000; })) state.SkipWithError("the first list was not applied");
    QCoreApplication::processEvents();
    f->form->repaint();
    const auto start = TClock::now();
    const TThreadClock busy;
    f->session->Chain().RequestSubscriptions(std::make_shared<TReplyBytes>(bytes));
    const bool applied = RunUntil([&] { return f->Rows() == 9000; });
    QCoreApplication::processEvents();
    f->form->repaint();
    state.SetIterationTime(busy.Seconds());
    untilShown += Seconds(TClock::now() - start);
    if (!applied) state.SkipWithError("the reply was not applied");
  }
  state.counters["untilShown_ms"] = untilShown * 1000 / double(state.iterations());
}
BENCHMARK(BM_AddBatchOf8000UntilAnswering)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_UpdateBatchOf200(benchmark::State& state) {
  const auto added = TJSON2Resources::FromJSON(ListText(2000, 0, 0));
  const auto updated = TJSON2Resources::FromJSON(ListText(200, 3, 900));
  for (auto _ : state) {
    auto f = std::make_unique<Fixture>();
    f->session->SubscriptionsMgr()->Merge(*added);
    const auto start = TClock::now();
    f->session->SubscriptionsMgr()->Merge(*updated);
    state.SetIterationTime(Seconds(TClock::now() - start));
    if (f->Rows() != 2000 || f->session->UnreadCount() != 200)
      state.SkipWithError("the updates were not applied");
  }
}
BENCHMARK(BM_UpdateBatchOf200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A pushed recommendation or wish feed of N resources without posters,
// until the panel answers again; the time should grow linearly with N.
void FeedUntilAnswering(benchmark::State& state, bool wish) {
  const int n = int(state.range(0));
  const QString text = ListText(n, 0, 500000, false);
  for (auto _ : state) {
    auto f = std::make_unique<Fixture>();
    QCoreApplication::processEvents();
    const auto start = TClock::now();
    (wish ? f->session->WishFeed() : f->session->RecommendFeed()).HandleData(text);
    QCoreApplication::processEvents();
    state.SetIterationTime(Seconds(TClock::now() - start));
    if (wish && f->Rows() != n) state.SkipWithError("the wishes were not followed");
    if (!wish && f->session->RecommendFeed().GetResources()->GetCount() != n)
      state.SkipWithError("the recommendations were not taken");
  }
  state.SetComplexityN(state.range(0));
}
void BM_RecommendFeedUntilAnswering(benchmark::State& state) { FeedUntilAnswering(state, false); }
void BM_WishFeedUntilAnswering(benchmark::State& state) { FeedUntilAnswering(state, true); }
BENCHMARK(BM_RecommendFeedUntilAnswering)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000);
BENCHMARK(BM_WishFeedUntilAnswering)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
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
  QTcpServer posters;
  if (!posters.listen(QHostAddress::LocalHost)) return 1;
  gPosterServer = QStringLiteral("http://127.0.0.1:%1").arg(posters.serverPort());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
