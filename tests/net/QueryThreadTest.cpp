// The request framework: the order of calls between worker and main thread,
// failures, looping, termination, owners that go away, and shutdown (also
// of a whole process quitting with slow replies in flight: it ends by
// itself, no handler or failure listener runs, every worker is freed).

#include <gtest/gtest.h>

#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

#include "NetTestUtil.h"
#include "ServiceFixture.h"
#include "TestEnv.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"

namespace zefo {
namespace {

using test::BlockingGetter;
using test::ScriptedGetter;
using test::WaitFor;
using test::WaitForThreadsGone;

// Shutdown is reset both before and after each test, so a ShutdownAll in one test never refuses
// the next test's requests. TearDown requires every worker to have ended.
class QueryThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TWorkerRegistry::ResetShutdownForTesting();
    InitSynchronize();
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForThreadsGone());
    TWorkerRegistry::ResetShutdownForTesting();
  }

  // Records what reaches the main thread, and where it ran.
  struct TSeen {
    QStringList texts;
    int fails = 0;
    bool offMainThread = false;
    IExecutable* failSender = nullptr;
  };
  // Held through a shared_ptr so that callbacks running later keep their record alive. A case that
  // replaces seen leaves callbacks made earlier still writing to the old record.
  std::shared_ptr<TSeen> seen = std::make_shared<TSeen>();

  // Each call captures the current seen. The listener counts the failures, keeps the sender and
  // notes whether it ran away from the main thread.
  TNotifyEvent OnFail() {
    auto s = seen;
    return [s](IExecutable* sender) {
      s->fails++;
      s->failSender = sender;
      if (!IsMainThread()) s->offMainThread = true;
    };
  }
  // Same capture rule as OnFail: the texts delivered are recorded in arrival order, and so is any
  // call off the main thread.
  std::shared_ptr<TOnData> Handler() {
    auto s = seen;
    return TOnData::Create([s](IOnData& data) {
      s->texts << data.GetData();
      if (!IsMainThread()) s->offMainThread = true;
    });
  }
};

// Each step pairs the text a cycle returns with its result code. The cases show a negative code as
// failure, while 0 and positive codes count as success.
struct TSingleCase {
  const char* name;
  QList<ScriptedGetter::TStep> steps;
  QStringList texts;
  int fails;
};

TEST_F(QueryThreadTest, SingleRequestDeliversTextOrFailsOnce) {
  const TSingleCase cases[] = {
      {"text", {{QStringLiteral("abc"), 1}}, {QStringLiteral("abc")}, 0},
      {"empty text still reaches the handler", {{QString(), 1}}, {QString()}, 0},
      {"failure calls OnFail only", {{QStringLiteral("ignored"), -1}}, {}, 1},
      {"result code 0 counts as success", {{QStringLiteral("zero"), 0}}, {QStringLiteral("zero")}, 0},
  };
  for (const TSingleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, made before OnFail and Handler capture it.
    seen = std::make_shared<TSeen>();
    auto getter = std::make_shared<ScriptedGetter>(OnFail(), c.steps);
    auto exe = TExecutable::Create(getter, Handler());
    TQueryThread::Run(exe, false);
    ASSERT_TRUE(WaitForThreadsGone());
    EXPECT_EQ(seen->texts, c.texts);
    EXPECT_EQ(seen->fails, c.fails);
    EXPECT_FALSE(seen->offMainThread);
    EXPECT_EQ(getter->Calls(), 1);
    if (c.fails) {
      // The failure listener must receive the executable itself as sender.
      EXPECT_EQ(seen->failSender, exe.get());
    }
  }
}

TEST_F(QueryThreadTest, FailureWithoutListenerOrHandlerLeavesNoTrace) {
  // No steps, no listener and no handler: the single cycle fails and has nowhere to report, yet
  // Get must still run exactly once.
  auto getter = std::make_shared<ScriptedGetter>(nullptr, QList<ScriptedGetter::TStep>{});
  TQueryThread::Run(TExecutable::Create(getter), false);
  ASSERT_TRUE(WaitForThreadsGone());
  EXPECT_EQ(getter->Calls(), 1);
}

TEST_F(QueryThreadTest, LoopingThreadEndsAfterTheFirstFailingCycle) {
  auto getter =
      std::make_shared<ScriptedGetter>(OnFail(), QList<ScriptedGetter::TStep>{{QStringLiteral("one"), 1},
                                                                              {QStringLiteral("two"), 1},
                                                                              {QStringLiteral("three"), -1},
                                                                              {QStringLiteral("never"), 1}});
  // The QPointer turns null once the thread object is deleted, so the later check shows the
  // looping thread freed itself.
  QPointer<TQueryThread> thread = TQueryThread::Run(TExecutable::Create(getter, Handler()), true);
  ASSERT_TRUE(WaitForThreadsGone());
  EXPECT_TRUE(thread.isNull());  // freed itself
  EXPECT_EQ(seen->texts, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  EXPECT_EQ(seen->fails, 1);
  // The third cycle fails, so "never" is never asked for: 3 calls, two texts and one failure.
  EXPECT_EQ(getter->Calls(), 3);
}

TEST_F(QueryThreadTest, TerminationWhileGetBlocksFinishesThatCycleOnly) {
  auto getter = std::make_shared<BlockingGetter>(OnFail());
  QPointer<TQueryThread> thread = TQueryThread::Run(TExecutable::Create(getter, Handler()), true);
  ASSERT_TRUE(WaitFor([&] { return getter->Entered(); }));
  ASSERT_FALSE(thread.isNull());
  // Terminate comes while the cycle is still blocked inside Get; Release then lets that cycle
  // finish and deliver "released", and no further cycle starts.
  thread->Terminate();
  getter->Release();
  ASSERT_TRUE(WaitForThreadsGone());
  EXPECT_EQ(seen->texts, QStringList{QStringLiteral("released")});  // its DoFinished ran
  EXPECT_EQ(seen->fails, 0);
  EXPECT_EQ(getter->Calls(), 1);  // no further cycle
}

TEST_F(QueryThreadTest, HandlerOfAnOwnerThatIsGoneIsNotCalled) {
  auto owner = std::make_unique<QObject>();
  // Both the failure listener and the handler are tied to owner, and owner is destroyed while the
  // worker is still blocked, so the result arrives with no owner.
  auto getter = std::make_shared<BlockingGetter>(GuardedNotify(owner.get(), OnFail()));
  bool called = false;
  auto handler = TOnData::Create(owner.get(), [&called](IOnData&) { called = true; });
  TQueryThread::Run(TExecutable::Create(getter, handler), false);
  ASSERT_TRUE(WaitFor([&] { return getter->Entered(); }));
  owner.reset();
  getter->Release();
  ASSERT_TRUE(WaitForThreadsGone());
  EXPECT_FALSE(called);
}

TEST_F(QueryThreadTest, GuardedCallbacksStillRunWhileTheOwnerLives) {
  QObject owner;
  bool called = false;
  auto handler =
      TOnData::Create(&owner, [&called](IOnData& data) { called = data.GetData() == QStringLiteral("x"); });
  auto getter = std::make_shared<ScriptedGetter>(GuardedNotify(&owner, OnFail()),
                                                 QList<ScriptedGetter::TStep>{{QStringLiteral("x"), 1}});
  TQueryThread::Run(TExecutable::Create(getter, handler), false);
  ASSERT_TRUE(WaitForThreadsGone());
  EXPECT_TRUE(called);
}

TEST_F(QueryThreadTest, ShutdownReleasesBlockedWorkersAndRunsNoHandler) {
  std::vector<std::shared_ptr<BlockingGetter>> getters;
  for (int i = 0; i < 3; ++i) {
    getters.push_back(std::make_shared<BlockingGetter>(OnFail()));
    // Only the first worker loops; all three must be blocked in Get before shutdown.
    TQueryThread::Run(TExecutable::Create(getters.back(), Handler()), i == 0);
  }
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& g : getters)
      if (!g->Entered()) return false;
    return true;
  }));
  // ShutdownAll must release every blocked worker within 10 s and report success, leaving no live
  // thread.
  EXPECT_TRUE(TWorkerRegistry::ShutdownAll(10000));
  EXPECT_EQ(TQueryThread::LiveCount(), 0);
  // Whatever the workers posted before is refused now.
  QCoreApplication::processEvents();
  EXPECT_TRUE(seen->texts.isEmpty());
  EXPECT_EQ(seen->fails, 0);

  // Nothing new starts while the application quits.
  auto late = std::make_shared<ScriptedGetter>(OnFail(), QList<ScriptedGetter::TStep>{{"late", 1}});
  // After shutdown, Run must not call Get at all.
  TQueryThread::Run(TExecutable::Create(late, Handler()), false);
  ASSERT_TRUE(WaitForThreadsGone());
  EXPECT_EQ(late->Calls(), 0);
}

// A burst of requests (a pushed feed of thousands of wishes, each followed)
// runs a few at a time, in the order asked for; what still waits when the
// application quits never starts.
TEST_F(QueryThreadTest, ABurstOfRequestsRunsAFewAtATimeInOrder) {
  QObject owner;
  std::vector<std::shared_ptr<BlockingGetter>> getters;
  // Three times the running cap: with a cap of 4, 4 run and 8 wait.
  for (int i = 0; i < 3 * kMaxRunningRequests; ++i) {
    getters.push_back(std::make_shared<BlockingGetter>(OnFail()));
    // Each handler appends its own index, so seen->texts records the order of delivery.
    RunRequest(&owner, getters.back(), [s = seen, i](IOnData&) { s->texts << QString::number(i); });
  }
  const auto entered = [&] {
    int n = 0;
    for (const auto& g : getters) n += g->Entered() ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(WaitFor([&] { return entered() == kMaxRunningRequests; }));
  // Waits 50 ms more, so a worker starting past the cap would show up instead of being missed by a
  // race.
  test::PumpFor(50);
  EXPECT_EQ(entered(), kMaxRunningRequests);
  EXPECT_EQ(TQueryThread::LiveCount(), kMaxRunningRequests);
  EXPECT_EQ(TQueryThread::WaitingRequests(), 2 * kMaxRunningRequests);
  for (int i = 0; i < kMaxRunningRequests; ++i) EXPECT_TRUE(getters[size_t(i)]->Entered()) << i;

  // Each one that ends lets the next in.
  for (int i = 0; i < 2 * kMaxRunningRequests; ++i) {
    getters[size_t(i)]->Release();
    ASSERT_TRUE(WaitFor([&] { return getters[size_t(i + kMaxRunningRequests)]->Entered(); })) << i;
  }
  ASSERT_TRUE(WaitFor([&] { return seen->texts.size() == 2 * kMaxRunningRequests; }));
  QStringList order;
  for (int i = 0; i < 2 * kMaxRunningRequests; ++i) order << QString::number(i);
  EXPECT_EQ(seen->texts, order);

  // Quitting: the running ones are released, and a request asked for now
  // never runs.
  auto late = std::make_shared<BlockingGetter>(OnFail());
  // Every slot is busy, so this request can only wait. ShutdownAll must drop it from the queue
  // without ever running it.
  RunRequest(&owner, late);
  EXPECT_EQ(TQueryThread::WaitingRequests(), 1);
  EXPECT_TRUE(TWorkerRegistry::ShutdownAll(10000));
  EXPECT_EQ(TQueryThread::WaitingRequests(), 0);
  ASSERT_TRUE(WaitForThreadsGone());
  EXPECT_EQ(late->Calls(), 0);
}

TEST_F(QueryThreadTest, WritesTheThreadLogLines) {
  test::LogCapture log;
  auto getter = std::make_shared<ScriptedGetter>(OnFail(), QList<ScriptedGetter::TStep>{{"a", 1}});
  TQueryThread::Run(TExecutable::Create(getter, Handler()), false);
  ASSERT_TRUE(WaitForThreadsGone());
  const QStringList lines = log.Lines();
  const QStringList expected = {QStringLiteral("Thread begin ["), QStringLiteral("Thread end ["),
                                QStringLiteral("TQueryThread.Destroying... ["),
                                QStringLiteral("TQueryThread.Destroyed! [")};
  // Each expected part is searched for after the line where the previous one was found, so the
  // four lines must appear in this order. Each must match anything, " => ", the literal text,
  // digits and "]".
  int at = -1;
  for (const QString& part : expected) {
    const int found = static_cast<int>(
        lines.indexOf(QRegularExpression(".* => " + QRegularExpression::escape(part) + "\\d+\\]"), at + 1));
    ASSERT_GT(found, at) << part.toStdString();
    at = found;
  }
}

// Without a callback the text is only stored. Once SetOnData is set, HandleData passes the handler
// itself to the callback.
TEST(OnDataTest, StoresTheTextAndRaisesItself) {
  auto handler = TOnData::Create();
  handler->HandleData(QStringLiteral("无回调"));  // no callback: stored only
  EXPECT_EQ(handler->GetData(), QStringLiteral("无回调"));
  IOnData* raised = nullptr;
  handler->SetOnData([&raised](IOnData& data) { raised = &data; });
  handler->HandleData(QStringLiteral("second"));
  EXPECT_EQ(raised, static_cast<IOnData*>(handler.get()));
  EXPECT_EQ(raised->GetData(), QStringLiteral("second"));
}

using test::ServiceTest;

TEST_F(ServiceTest, QuittingWithRequestsAndDownloadsInFlightExitsCleanly) {
  // Both the request path and the poster downloads get held replies, so the child still has work
  // in flight when it quits after 300 ms.
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/resource"), test::SlowReplies()));
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/poster/*"), test::SlowReplies()));
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(test::BinDir() + QStringLiteral("/net_quit_child"),
              {QStringLiteral("300"), QString::number(test::kAbortWaitMs)});
  ASSERT_TRUE(child.waitForStarted(10000));
  // The child has 15 s to exit by itself; a hang at quit fails here.
  ASSERT_TRUE(child.waitForFinished(15000)) << "the child hangs at quit";
  const QByteArray out = child.readAllStandardOutput();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  // No handler, failure listener or completion may print anything during quit.
  EXPECT_FALSE(out.contains("HANDLER-CALLED"));
  EXPECT_FALSE(out.contains("FAILED-CALLED"));
  EXPECT_FALSE(out.contains("DOWNLOAD-COMPLETED"));
  // The workers ended within a wait shorter than the held replies: their
  // transfers were aborted.
  EXPECT_TRUE(out.contains("LIVE 0 DOWNLOADS 0 ENDED 1")) << out.constData();
}

}  // namespace
}  // namespace zefo
