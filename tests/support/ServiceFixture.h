#pragma once
// One reference service per test suite, reset before every test; signed
// requests start with the difference that makes their time the service's.

#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>

#include "NetTestUtil.h"
#include "RefService.h"
#include "SuiteService.h"
#include "net/Executable.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "net/service/HeaderGet.h"
#include "net/service/NetProtocol.h"

namespace zefo::test {

// The seven signing headers a request carried, in the order received.
inline QStringList SigningHeaderNames(const TRecordedRequest& request) {
  static const QStringList kNames = {proto::kHeaderUserName, proto::kHeaderChannel, proto::kHeaderMachine,
                                     proto::kHeaderJson,     proto::kHeaderService, proto::kHeaderTime,
                                     proto::kHeaderToken};
  QStringList names;
  for (const auto& header : request.headers) {
    if (kNames.contains(header.first, Qt::CaseInsensitive)) names << header.first.toLower();
  }
  return names;
}

// Replies held back longer than any wait of the tests below, yet short
// enough that the service (which lets a held reply finish before it stops)
// stops soon after the suite.
inline constexpr int kSlowReplyMs = 4000;
inline constexpr int kAbortWaitMs = 2500;  // far more than an abort takes
inline TFailure SlowReplies(int delayMs = kSlowReplyMs) { return Delayed(delayMs); }

// What one exchange delivered to the main thread.
struct TOutcome {
  QStringList texts;
  int fails = 0;
};

class ServiceTest : public SuiteServiceTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Service() && Service()->Ok()) << "reference service did not start";
    TWorkerRegistry::ResetShutdownForTesting();
    InitSynchronize();
    ASSERT_TRUE(Service()->Reset());
    ASSERT_TRUE(Service()->ClearRequests());
    SetClockDifference(WrappedClockDifference(LocalWallSeconds(), QDateTime::currentMSecsSinceEpoch()));
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForThreadsGone());
    TWorkerRegistry::ResetShutdownForTesting();
    SetClockDifference(proto::kInitialClockDifference);
  }

  // Runs one request on its own thread and waits until the thread is gone.
  TOutcome Run(const std::function<IGetDataPtr(TNotifyEvent)>& make) {
    auto outcome = std::make_shared<TOutcome>();
    IGetDataPtr getter = make([outcome](IExecutable*) { outcome->fails++; });
    auto handler = TOnData::Create([outcome](IOnData& data) { outcome->texts << data.GetData(); });
    TQueryThread::Run(TExecutable::Create(getter, handler), false);
    EXPECT_TRUE(WaitForThreadsGone());
    return *outcome;
  }

  // The recorded requests to a path (without the query).
  QList<TRecordedRequest> RequestsTo(const QString& path) {
    QList<TRecordedRequest> found;
    for (const TRecordedRequest& r : Service()->Requests()) {
      if (r.path == path) found << r;
    }
    return found;
  }
};

}  // namespace zefo::test
