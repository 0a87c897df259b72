// The unread counts already told about: what the settings file keeps of
// them, and what a loaded list does to them.

#include <gtest/gtest.h>

#include <QHash>
#include <QString>

#include "LogCapture.h"
#include "ReadOnlyFolder.h"
#include "TestEnv.h"
#include "session/SeenUpdates.h"
#include "shell/IniHelper.h"

using namespace zefo;

namespace {

using TCounts = QHash<QString, int>;

// The stored line: every malformed pair is skipped, the rest kept.
TEST(SeenUpdatesTest, AStoredLineReadsBackAndAMalformedPairIsSkipped) {
  const struct {
    const char* name;
    QString text;
    TCounts counts;
  } cases[] = {
      {"empty", "", {}},
      {"two shows", "10001:2,10006:1", {{"10001", 2}, {"10006", 1}}},
      {"blanks and empty pairs", " 10001:2 ,,", {{"10001", 2}}},
      {"no count", "10001,10002:", {}},
      {"not a number", "10001:x,10002:1.5", {}},
      {"zero or below", "10001:0,10002:-3", {}},
      {"a colon too many", "a:b:3", {}},
      {"no id", ":4", {}},
      {"an encoded id", "a%3Ab%2Cc:3", {{"a:b,c", 3}}},
      {"the same id twice: the last", "x:1,x:4", {{"x", 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TSeenUpdates::Parse(c.text), c.counts);
    EXPECT_EQ(TSeenUpdates::Parse(TSeenUpdates::Format(c.counts)), c.counts) << "written as read";
  }
  EXPECT_EQ(TSeenUpdates::Format({{"b", 1}, {"a", 2}, {"c", 0}}), QStringLiteral("a:2,b:1"));
}

// A first start takes the service's list as told; a later list forgets the
// shows no longer followed and lowers a count that fell, and only a count
// above the one told is news. What is stored belongs to one login name.
TEST(SeenUpdatesTest, AListSetsWhatCountsAsToldPerLoginName) {
  TIniHelper ini(test::MakeTempDir(QStringLiteral("seen")) + QStringLiteral("/config.ini"));
  TSeenUpdates seen(ini);
  seen.Load(QStringLiteral("a=b[c]"));
  EXPECT_TRUE(seen.FirstStart());
  seen.TakeList({{"x", 2}, {"y", 0}, {"z", 1}});
  EXPECT_FALSE(seen.FirstStart());
  ASSERT_TRUE(seen.Store());

  TSeenUpdates next(ini);
  next.Load(QStringLiteral("a=b[c]"));
  EXPECT_FALSE(next.FirstStart());
  next.TakeList({{"x", 3}, {"y", 1}, {"z", 0}});
  const struct {
    const char* id;
    int count;
    bool news;
  } cases[] = {
      {"x", 2, false}, {"x", 3, true},  // rose: news, until told
      {"y", 1, true},                   // new since
      {"z", 1, true},                   // read elsewhere, then one more
      {"w", 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(next.Raised(QString::fromLatin1(c.id), c.count), c.news) << c.id << " " << c.count;
  next.Set(QStringLiteral("x"), 3);
  EXPECT_FALSE(next.Raised(QStringLiteral("x"), 3));
  ASSERT_TRUE(next.Store());

  TSeenUpdates other(ini);
  other.Load(QStringLiteral("someone else"));
  EXPECT_TRUE(other.FirstStart());
  TSeenUpdates again(ini);
  again.Load(QStringLiteral("a=b[c]"));
  EXPECT_FALSE(again.Raised(QStringLiteral("x"), 3));
  EXPECT_TRUE(again.Raised(QStringLiteral("z"), 1));
}

// A settings file that cannot be written keeps the old counts on disk; the
// counts told stay known in this run and are written by the next Store.
TEST(SeenUpdatesTest, CountsThatCannotBeStoredAreKeptForTheNextTry) {
  const QString folder = test::MakeTempDir(QStringLiteral("seen-ro"));
  TIniHelper ini(folder + QStringLiteral("/config.ini"));
  TSeenUpdates seen(ini);
  seen.Load(QStringLiteral("u"));
  seen.TakeList({{"x", 1}});
  ASSERT_TRUE(seen.Store());
  seen.Set(QStringLiteral("x"), 2);
  {
    test::ReadOnlyFolder readOnly(folder);
    test::LogCapture log;
    EXPECT_FALSE(seen.Store());
    EXPECT_TRUE(log.Contains(QStringLiteral("could not be stored")));
  }
  EXPECT_FALSE(seen.Raised(QStringLiteral("x"), 2));
  TSeenUpdates before(ini);
  before.Load(QStringLiteral("u"));
  EXPECT_TRUE(before.Raised(QStringLiteral("x"), 2)) << "the file still holds the old count";
  ASSERT_TRUE(seen.Store());
  TSeenUpdates after(ini);
  after.Load(QStringLiteral("u"));
  EXPECT_FALSE(after.Raised(QStringLiteral("x"), 2));
}

}  // namespace
