// Quitting the application with slow replies in flight: the process ends
// by itself, no handler or failure listener runs, every worker is freed.

#include <QProcess>

#include "ServiceFixture.h"
#include "TestEnv.h"

namespace zefo {
namespace {

using test::ServiceTest;

TEST_F(ServiceTest, QuittingWithRequestsInFlightExitsCleanly) {
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/resource"), test::SlowReplies(30000)));
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(test::BinDir() + QStringLiteral("/net_quit_child"), {QStringLiteral("300")});
  ASSERT_TRUE(child.waitForStarted(10000));
  // Far below the service's 30-second delay: the transfers must be aborted.
  ASSERT_TRUE(child.waitForFinished(15000)) << "the child hangs at quit";
  const QByteArray out = child.readAllStandardOutput();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_FALSE(out.contains("HANDLER-CALLED"));
  EXPECT_FALSE(out.contains("FAILED-CALLED"));
  EXPECT_TRUE(out.contains("LIVE 0")) << out.constData();
}

}  // namespace
}  // namespace zefo
