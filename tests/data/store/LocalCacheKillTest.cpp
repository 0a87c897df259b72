// Killing the process in the middle of an Assign of 1,000 resources leaves
// the cache file at one batch or the other, never in between.

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QProcess>

#include "TestEnv.h"
#include "data/DBResources.h"
#include "data/store/LocalCache.h"

namespace zefo {
namespace {

class LocalCacheKillTest : public ::testing::Test {
 protected:
  void SetUp() override { FFile = test::MakeTempDir(QStringLiteral("kill")) + QStringLiteral("/cache.db"); }

  // Starts the child and returns once it printed `line`.
  bool StartUntil(QProcess& child, const QString& mode, const QByteArray& line) {
    child.start(test::BinDir() + QStringLiteral("/cache_kill_child"), {FFile, mode});
    if (!child.waitForStarted(10000)) return false;
    QByteArray seen;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
      if (child.canReadLine() || child.waitForReadyRead(int(deadline.remainingTime()))) {
        while (child.canReadLine()) {
          seen = child.readLine().trimmed();
          if (seen == line) return true;
        }
      }
      if (child.state() == QProcess::NotRunning) return false;
    }
    return false;
  }

  void Kill(QProcess& child) {
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  }

  // The user's cached list must be exactly one whole batch, rows and all.
  char WholeBatch() {
    TDataModule2 db;
    EXPECT_TRUE(db.init(FFile));
    EXPECT_TRUE(db.SetAsideFileName().isEmpty()) << "a killed writer must not leave a broken file";
    TDBResources cache(db);
    cache.SetUserName(QStringLiteral("killed"));
    if (cache.Count() != 1000) {
      ADD_FAILURE() << "links: " << cache.Count();
      return '?';
    }
    const char tag = cache.toArray().front().first.at(0).toLatin1();
    for (const auto& [id, element] : cache.toArray()) {
      const auto res = std::dynamic_pointer_cast<IResourceInfo>(element);
      if (id.at(0).toLatin1() != tag ||
          !res->GetResName().startsWith(QStringLiteral("batch %1").arg(QLatin1Char(tag)))) {
        ADD_FAILURE() << "mixed batches: " << id.toStdString();
        return '?';
      }
    }
    return tag;
  }

  QString FFile;
};

TEST_F(LocalCacheKillTest, KilledHalfWayThroughABatchKeepsTheBatchBefore) {
  QProcess child;
  ASSERT_TRUE(StartUntil(child, QStringLiteral("stop-mid"), "MID"));
  Kill(child);
  EXPECT_EQ(WholeBatch(), 'a');
  // Only batch a's rows: none of the half-written b rows survived.
  SQLite::Database raw(FFile.toStdString(), SQLite::OPEN_READONLY);
  SQLite::Statement q(raw, "select count(*) from resourceinfo where id like 'b%'");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getInt(), 0);
}

TEST_F(LocalCacheKillTest, KilledAtAnyMomentKeepsOneWholeBatch) {
  for (const char* mode : {"loop", "loop-background"})
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(mode);
      SCOPED_TRACE(round);
      QProcess child;
      // Killed right after a round ends, so most likely inside the next one.
      ASSERT_TRUE(
          StartUntil(child, QString::fromLatin1(mode), QByteArray("ROUND ") + QByteArray::number(round + 1)));
      Kill(child);
      const char tag = WholeBatch();
      EXPECT_TRUE(tag == 'a' || tag == 'b');
    }
}

}  // namespace
}  // namespace zefo
