/*
 * Tests for the file logger. LogTest sends the log to a file in a new temp directory and resets
 * global logging before and after each test; Lines reads the file back split on CRLF. The tests
 * check when the file gets created, which entry points write at each level, the line format,
 * concurrent writers, a path that cannot be opened, and the default location.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <thread>
#include <vector>

#include "TestEnv.h"
#include "shell/CommandLine.h"
#include "shell/CommonLog.h"

using namespace zefo;

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLogForTesting();
    path_ = test::MakeTempDir(QStringLiteral("log")) + QStringLiteral("/ZefoLog.log");
    SetLogFilePathForTesting(path_);
  }
  void TearDown() override {
    ResetLogForTesting();
    // Clearing the override puts the path back to its default for tests that run later.
    SetLogFilePathForTesting(QString());
  }
  QStringList Lines() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The final CRLF leaves an empty last element after the split, so it is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  QString path_;
};

// A level switch without "-log" enables no sink, so not even an error may create the file.
TEST_F(LogTest, WithoutSinksNothingIsWrittenAtAnyLevel) {
  ConfigureLog({QStringLiteral("-L")});
  LogError(QStringLiteral("e"));
  LogHigh(QStringLiteral("h"));
  LogLow(QStringLiteral("l"));
  EXPECT_FALSE(QFileInfo::exists(path_));
}

TEST_F(LogTest, LevelDecidesWhichEntryPointsWrite) {
  struct Case {
    const char* level;  // nullptr: no level switch
    QStringList expected;
  } cases[] = {
      {nullptr, {"ERROR: e", "h"}},
      {"-H", {"ERROR: e", "h"}},
      {"-M", {"ERROR: e", "h", "m"}},
      {"-L", {"ERROR: e", "h", "m", "l"}},
  };
  // No level switch acts like "-H": errors (prefixed "ERROR: ") and High always write, Medium
  // needs "-M" or lower, Low needs "-L".
  for (const Case& c : cases) {
    ResetLogForTesting();
    // Removing the file means each case reads back only its own lines.
    QFile::remove(path_);
    QStringList args{QStringLiteral("-log")};
    if (c.level) args << QString::fromUtf8(c.level);
    ConfigureLog(args);
    LogError(QStringLiteral("e"));
    LogHigh(QStringLiteral("h"));
    LogMedium(QStringLiteral("m"));
    LogLow(QStringLiteral("l"));
    QStringList texts;
    // Keeping what follows " => " removes the time stamp and thread id, so only the message text
    // is compared.
    for (const QString& line : Lines()) texts << line.section(QStringLiteral(" => "), 1);
    EXPECT_EQ(texts, c.expected) << (c.level ? c.level : "none");
  }
}

TEST_F(LogTest, LineIsStampThreadIdArrowText) {
  ConfigureLog({QStringLiteral("-log")});
  EXPECT_FALSE(QFileInfo::exists(path_)) << "created on the first line, not at configuration";
  LogHigh(QStringLiteral("Application.Run 中文"));
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 1);
  // Expects a stamp starting with a non-space character, a decimal thread id in brackets, then the
  // arrow and the text. The Chinese text checks that UTF-8 survives the round trip.
  const QRegularExpression re(QStringLiteral("^\\S.* \\[\\d+\\] => Application\\.Run 中文$"));
  EXPECT_TRUE(re.match(lines[0]).hasMatch()) << lines[0].toStdString();
}

TEST_F(LogTest, ThreadsWriteCompleteLines) {
  ConfigureLog({QStringLiteral("-log")});
  const QString payload(200, QLatin1Char('x'));
  std::vector<std::thread> threads;
  // 4 threads times 50 calls should give exactly 200 lines. Each line must end with the whole
  // 200-character payload, so interleaved writes would fail the count or the suffix check.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) LogHigh(QStringLiteral("%1:%2").arg(t).arg(payload));
    });
  for (auto& th : threads) th.join();
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 200);
  for (const QString& line : lines) EXPECT_TRUE(line.endsWith(payload)) << line.toStdString();
}

TEST_F(LogTest, UnwritableFileLosesTheLineButNeverBlocksLaterOnes) {
  ConfigureLog({QStringLiteral("-log")});
  // The directory does not exist, so opening the file fails and this line is lost.
  SetLogFilePathForTesting(test::MakeTempDir() + QStringLiteral("/missing/dir/ZefoLog.log"));
  LogHigh(QStringLiteral("lost"));
  SetLogFilePathForTesting(path_);
  LogHigh(QStringLiteral("kept"));
  // Only the line written after the path is restored should be in the file.
  ASSERT_EQ(Lines().size(), 1);
  EXPECT_TRUE(Lines()[0].endsWith(QStringLiteral("=> kept")));
}

TEST(LogPath, FileSitsBesideTheExecutable) {
  // Clearing the override makes LogFilePath return its default location next to the executable.
  SetLogFilePathForTesting(QString());
  EXPECT_TRUE(LogFilePath().endsWith(QStringLiteral("/ZefoLog.log")));
  EXPECT_EQ(QFileInfo(LogFilePath()).absolutePath(), QCoreApplication::applicationDirPath());
}

}  // namespace
