/*
 * Tests the free helpers of shell/Defines.h: version comparison, relative-time and episode texts,
 * site tables, the update time key, UTF-7 line writing, the app data folder and the missing-file
 * prompt. Most tests are tables, where each row feeds one call and the streamed message names the
 * failing input. Times are built by At from a fixed layout against a fixed now, so no case depends
 * on the clock. The app data test clears the cached folder before and, through a scope guard,
 * after, because GetAppDataDir keeps its first answer for the rest of the process.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include "ScopeGuard.h"
#include "TestEnv.h"
#include "shell/Defines.h"

using namespace zefo;

namespace {

// Reads local time in a fixed layout; text in any other layout gives an invalid QDateTime.
QDateTime At(const char* text) {
  return QDateTime::fromString(QString::fromUtf8(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Segments compare as numbers, not as text, so 1.10 is above 1.9 because 10 > 9. A missing
// trailing segment counts as zero, so 1.1 equals 1.1.0.
TEST(CompareVersion, ComparesNumericSegments) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.1", "1.1.0", 0}, {"1.1.3", "1.2", -1},  {"1.10", "1.9", 1},    {"1.1.3", "", 0},
      {"", "1.0", -1},     {"2.0", "1.99.99", 1}, {"1.1.3", "1.1.3", 0}, {"abc", "abc", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareVersion(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
        << c.a << " vs " << c.b;
}

// A segment that is not a number, including the empty one between two dots, throws EConvertError
// instead of comparing.
TEST(CompareVersion, NonNumericSegmentRaises) {
  EXPECT_THROW(CompareVersion(QStringLiteral("1.x"), QStringLiteral("1.0")), EConvertError);
  EXPECT_THROW(CompareVersion(QStringLiteral("1.0"), QStringLiteral("1..2")), EConvertError);
}

// Under a minute gives the first text, then whole minutes and then whole hours, truncated, so 5 h
// 59 min reads as 5 hours. A time 600 s in the future is measured by its distance and also reads
// as 10 minutes. Further back on the same day the clock time is shown with a today prefix, the
// previous day gets a yesterday prefix, and anything older, even from another year, shows only
// month and day.
TEST(RelativeTimeText, PicksTheTextByDistance) {
  const QDateTime now = At("2026-12-12 10:00:00");
  struct Case {
    QDateTime t;
    const char* expected;
  } cases[] = {
      {now.addSecs(-59), "刚刚"},
      {now.addSecs(-61), "1分钟前"},
      {now.addSecs(600), "10分钟前"},
      {now.addSecs(-(5 * 3600 + 59 * 60)), "5小时前"},
      {At("2026-12-12 03:30:00"), "今天03:30"},
      {At("2026-12-11 23:00:00"), "昨天23:00"},
      {At("2026-12-10 23:00:00"), "12-10"},
      {At("2025-01-05 08:00:00"), "01-05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RelativeTimeText(now, c.t), QString::fromUtf8(c.expected)) << c.t.toString().toStdString();
}

// Text in the service's date-time layout, including unpadded day and hour fields, goes through
// RelativeTimeText; any other text, and an empty string, comes back unchanged.
TEST(RelativeTimeFromText, ParsesServiceTimesAndPassesOtherTextThrough) {
  const QDateTime now = At("2026-12-12 10:00:00");
  EXPECT_EQ(RelativeTimeFromText(QStringLiteral("2026-12-12 09:58:00"), now), QStringLiteral("2分钟前"));
  EXPECT_EQ(RelativeTimeFromText(QStringLiteral("2026-12-5 8:03:09"), now), QStringLiteral("12-05"));
  EXPECT_EQ(RelativeTimeFromText(QStringLiteral("更新至 12"), now), QStringLiteral("更新至 12"));
  EXPECT_EQ(RelativeTimeFromText(QString(), now), QString());
}

// Only exactly eight ASCII digits that form a real date get the dated form. 20230229 stays raw
// because that year has no February 29, and year 0 is refused while year 1 is accepted. Any other
// length, a separator, a letter or full-width digits leave the text as it stands.
TEST(EpisodeText, DatedEpisodesReadAsDatesAndTheRestAsTheyStand) {
  const struct {
    const char* episode;
    const char* shown;
  } cases[] = {
      {"20261205", "2026-12-05期"},
      {"19991231", "1999-12-31期"},
      {"20240229", "2024-02-29期"},
      {"12", "12"},
      {"0", "0"},
      {"", ""},
      {"20261340", "20261340"},  // no such day
      {"20230229", "20230229"},  // not a leap year
      {"00001231", "00001231"},  // no year 0
      {"00011231", "0001-12-31期"},
      {"202612051", "202612051"},
      {"2026120", "2026120"},
      {"2026-12-05", "2026-12-05"},
      {"2026120a", "2026120a"},
      {"２０２６１２０５", "２０２６１２０５"},  // full-width digits are not read
  };
  // UpdatedToText must always be the fixed prefix followed by exactly what EpisodeText gives.
  for (const auto& c : cases) {
    EXPECT_EQ(EpisodeText(QString::fromUtf8(c.episode)), QString::fromUtf8(c.shown)) << c.episode;
    EXPECT_EQ(UpdatedToText(QString::fromUtf8(c.episode)),
              QStringLiteral("更新至 ") + QString::fromUtf8(c.shown))
        << c.episode;
  }
}

// Display names and indexes are looked up ignoring case; an unknown code gives the code itself as
// its name and 0 as its index, and YOUKU also has index 0. SupportsVideoMode compares
// case-sensitively: only the listed upper-case codes are refused, so lower-case qq is allowed.
TEST(SiteTables, LookUpIgnoringCaseExceptVideoMode) {
  EXPECT_EQ(SiteDisplayName(QStringLiteral("letv")), QStringLiteral("乐视"));
  EXPECT_EQ(SiteDisplayName(QStringLiteral("FUNSHION")), QStringLiteral("风行"));
  EXPECT_EQ(SiteDisplayName(QStringLiteral("NEWSITE")), QStringLiteral("NEWSITE"));
  EXPECT_EQ(SiteIndex(QStringLiteral("qvod")), 18);
  EXPECT_EQ(SiteIndex(QStringLiteral("unknown")), 0);
  EXPECT_EQ(SiteIndex(QStringLiteral("YOUKU")), 0);
  EXPECT_TRUE(SupportsVideoMode(QStringLiteral("qq")));
  for (const char* code : {"QIYI", "XL", "PPTV", "QIRE", "QVOD", "QQ"})
    EXPECT_FALSE(SupportsVideoMode(QString::fromUtf8(code))) << code;
  for (const char* code : {"YOUKU", "SOHU", "LETV", "unknown"})
    EXPECT_TRUE(SupportsVideoMode(QString::fromUtf8(code))) << code;
}

// The key is the wall-clock time read as if it were UTC, in seconds since the epoch, so no time
// zone changes it. Missing seconds count as zero, so 05:06 is 7 below 05:06:07, and a date alone
// means midnight. Outer spaces are trimmed, while impossible dates, hour 24, a T separator or
// trailing characters give kUnparsedTimeKey.
TEST(UpdateTimeKey, WallClockSecondsWithoutAnyTimeZone) {
  const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
  const struct {
    const char* text;
    qint64 key;
  } cases[] = {
      {"2026-03-04 05:06:07", utc.toSecsSinceEpoch()},
      {"2026-3-4 5:6:7", utc.toSecsSinceEpoch()},
      {" 2026-03-04 05:06:07 ", utc.toSecsSinceEpoch()},
      {"2026-03-04 05:06", utc.toSecsSinceEpoch() - 7},
      {"2026-03-04", QDateTime(QDate(2026, 3, 4), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()},
      {"1970-01-01 00:00:00", 0},
      {"2024-02-29 12:00:00", QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()},
      {"2026-02-29 12:00:00", kUnparsedTimeKey},
      {"2026-13-01", kUnparsedTimeKey},
      {"2026-03-04 24:00:00", kUnparsedTimeKey},
      {"2026-03-04T05:06:07", kUnparsedTimeKey},
      {"2026-03-04 05:06:07x", kUnparsedTimeKey},
      {"不是时间", kUnparsedTimeKey},
      {"", kUnparsedTimeKey},
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateTimeKey(QString::fromUtf8(c.text)), c.key) << c.text;
}

// The build defines ZEFO_TEST_PROJECT_VERSION for the tests, so this ties the version reported at
// run time to the one the build was given.
TEST(ProductVersion, IsTheVersionTheBuildWasGiven) {
  EXPECT_EQ(GetProductVersion(), QStringLiteral(ZEFO_TEST_PROJECT_VERSION));
}

// Text is written as UTF-7 plus CR LF. A plus sign becomes "+-", characters outside the direct set
// such as CJK text or a tilde are base64 between "+" and "-", and an empty string writes only the
// line break.
TEST(StringToStream, WritesUtf7WithCrLf) {
  struct Case {
    QString text;
    const char* expected;
  } cases[] = {
      {QStringLiteral("0123ABCDEF"), "0123ABCDEF\r\n"},
      {QStringLiteral("a b"), "a b\r\n"},
      {QStringLiteral("1+1"), "1+-1\r\n"},
      {QStringLiteral("中文"), "+Ti1lhw-\r\n"},
      {QStringLiteral("Hi 中x"), "Hi +Ti0-x\r\n"},
      {QStringLiteral("a~b"), "a+AH4-b\r\n"},
      {QString(), "\r\n"},
  };
  for (const Case& c : cases) {
    // A fresh buffer per case, so each expectation sees only its own bytes.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    StringToStream(c.text, buffer);
    EXPECT_EQ(buffer.data(), QByteArray(c.expected)) << c.text.toStdString();
  }
}

// The folder is the Zefo subfolder of XDG_DATA_HOME, created on the first call and then cached, so
// changing the variable later has no effect.
TEST(AppDataDir, IsCreatedBelowTheDataHomeAndKept) {
  const QString dataHome = test::MakeTempDir(QStringLiteral("appdata"));
  const test::ScopedEnv home("XDG_DATA_HOME", dataHome.toUtf8());
  const test::ScopeGuard forget([] { ResetAppDataDirForTesting(); });
  // Reset before the first call in case an earlier test in this process already fixed the folder.
  ResetAppDataDirForTesting();
  const QString dir = GetAppDataDir();
  EXPECT_EQ(dir, dataHome + QStringLiteral("/Zefo/"));
  EXPECT_TRUE(QFileInfo(dir).isDir());
  qputenv("XDG_DATA_HOME", (dataHome + QStringLiteral("/other")).toUtf8());
  EXPECT_EQ(GetAppDataDir(), dir) << "kept for the rest of the process";
}

// The executable's own file name counts as present and asks nothing. A missing file calls the
// callback once, with the product caption and a message naming the file.
TEST(CheckRequiredFile, AsksOnlyForAMissingFile) {
  int asked = 0;
  QString text;
  const TAskDownload ask = [&](const QString& caption, const QString& t) {
    ++asked;
    EXPECT_EQ(caption, QStringLiteral("Zefo"));
    text = t;
    // Declining the download is what makes CheckRequiredFile return false for the missing file.
    return false;
  };
  EXPECT_TRUE(CheckRequiredFile(QFileInfo(ExecutablePath()).fileName(), ask));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(CheckRequiredFile(QStringLiteral("midas.dll"), ask));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(text, QStringLiteral("缺少文件midas.dll。请重新下载安装Zefo。现在下载？"));
}

}  // namespace
