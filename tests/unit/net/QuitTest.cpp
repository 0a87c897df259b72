// Quitting the application with slow replies in flight: the process ends
// by itself, no handler or failure listener runs, every worker is freed.

#include <QProcess>

#include "ServiceFixture.h"
#include "TestEnv.h"

namespace zefo {
namespace {

using test::ServiceTest;

TEST_F(ServiceTest, QuittingWithRequestsInFlightExitsCleanly) {
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/resource"), test::SlowReplies()));
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(test::BinDir() + QStringLiteral("/net_quit_child"),
              {QStringLiteral("300"), QString::number(test::kAbortWaitMs)});
  ASSERT_TRUE(child.waitForStarted(10000));
  ASSERT_TRUE(child.waitForFinished(15000)) << "the child hangs at quit";
  const QByteArray out = child.readAllStandardOutput();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_FALSE(out.contains("HANDLER-CALLED"));
  EXPECT_FALSE(out.contains("FAILED-CALLED"));
  // The workers ended within a wait shorter than the held replies: their
  // transfers were aborted.
  EXPECT_TRUE(out.contains("LIVE 0")) << out.constData();
}

}  // namespace
}  // namespace zefo
