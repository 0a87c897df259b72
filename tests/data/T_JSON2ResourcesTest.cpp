/*
 * Checks how TJSON2Resources turns a service reply text into a collection of TResourceInfo
 * records. A reply is an object holding a result array. FromJSON returns the collection or
 * nullptr, the constructor and HandleJSON throw EResourceListError on a faulty object, and
 * ParseResourceList reports the kind of outcome. Minimal builds an object with the members a
 * record needs, With and Without add or drop members, ListText wraps objects into a reply, and
 * Only parses a one-object reply and returns its record or nullptr. The fixture captures the log
 * so that tests can check the lines written.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "DataTestSupport.h"
#include "LogCapture.h"
#include "data/T_CollectionSubject.h"
#include "data/T_JSON2Resources.h"
#include "shell/CommonLog.h"

namespace zefo {
namespace {

using test::Ids;

// Holds rid plus the three members whose absence makes the whole reply fail, as
// BrokenRepliesHaveDefinedOutcomes shows; the name and the poster are derived from rid, so they
// differ from record to record.
QJsonObject Minimal(const QString& rid) {
  return QJsonObject{{"rid", rid},
                     {"resName", "剧 " + rid},
                     {"updateTime", "2026-12-01 08:00:00"},
                     {"placard", "http://127.0.0.1:1/poster/" + rid + ".png"}};
}

// Wraps result in a compact reply with code 1 and a message; the parser is always driven through
// text like this, never through QJsonObject values directly.
QString ListText(const QJsonArray& result) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 1}, {"message", "ok"}, {"result", result}})
                               .toJson(QJsonDocument::Compact));
}

// Members of extra replace any of the same name, so With(Minimal("a"), {{"rid", 10001}}) turns the
// rid into a number.
QJsonObject With(QJsonObject obj, const QJsonObject& extra) {
  for (auto it = extra.begin(); it != extra.end(); ++it) obj.insert(it.key(), it.value());
  return obj;
}

QJsonObject Without(QJsonObject obj, const char* name) {
  obj.remove(QLatin1String(name));
  return obj;
}

// Returns nullptr when the reply fails or yields anything other than exactly one record, so a
// single ASSERT_TRUE catches both cases; the dynamic cast also gives nullptr if the element is not
// a TResourceInfo.
std::shared_ptr<TResourceInfo> Only(const QJsonObject& obj) {
  const auto list = TJSON2Resources::FromJSON(ListText({obj}));
  if (!list || list->Count() != 1) return nullptr;
  return std::dynamic_pointer_cast<TResourceInfo>(list->toArray()[0].second);
}

// Each test gets a fresh capture; tests that check lines across several cases call log.Clear()
// between them.
class JSON2Resources : public test::TDataTest {
 protected:
  test::LogCapture log;
};

// Maps each reply member to its field: category 2 becomes rc_CartoonShow, the text "12" becomes
// the number 12, the numeric year 2026 becomes text, and lastPlayProgress.episode fills
// FLastPlayedEp. This status text leaves FPlayStatus at psUpdating, and FstrLocalPic stays empty
// because the reply names no local file.
TEST_F(JSON2Resources, ReadsEveryMemberOfTheTable) {
  const auto info = Only(QJsonObject{{"rid", "10001"},
                                     {"category", 2},
                                     {"resName", "长歌行"},
                                     {"totalEpisode", 40},
                                     {"currentEpisode", "12"},
                                     {"updateTime", "2026-12-01 08:00:00"},
                                     {"placard", "http://h/p.png"},
                                     {"summary", "简介"},
                                     {"status", "已完结"},
                                     {"year", 2026},
                                     {"updateCount", 3},
                                     {"madeinlist", "内地"},
                                     {"playstype", "古装"},
                                     {"lastPlayProgress", QJsonObject{{"episode", "11"}}}});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->FdwResID, "10001");
  EXPECT_EQ(info->FCategory, rc_CartoonShow);
  EXPECT_EQ(info->FstrResName, "长歌行");
  EXPECT_EQ(info->FdwTotalepisode, 40);
  EXPECT_EQ(info->FdwCurentepisode, 12);
  EXPECT_EQ(info->FstrUpdateTime, "2026-12-01 08:00:00");
  EXPECT_EQ(info->FstrPoster, "http://h/p.png");
  EXPECT_EQ(info->GetSummary(), "简介");
  EXPECT_EQ(info->GetSummaryUtf8(), QStringLiteral("简介").toUtf8());
  EXPECT_EQ(info->FstrStatus, "已完结");
  EXPECT_EQ(info->FnYear, "2026");
  EXPECT_EQ(info->FUpdateCount, 3);
  EXPECT_EQ(info->FRegion, "内地");
  EXPECT_EQ(info->FClass, "古装");
  EXPECT_EQ(info->FLastPlayedEp, "11");
  EXPECT_EQ(info->FPlayStatus, psUpdating);
  EXPECT_TRUE(info->FstrLocalPic.isEmpty());
}

// With only the required members, category falls back to rc_EpisodeShow, totalEpisode to -1, and
// currentEpisode and updateCount to 0; the empty status text still gives psUpdating.
TEST_F(JSON2Resources, AbsentOptionalMembersTakeTheirDefaults) {
  const auto info = Only(Minimal("5"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->FCategory, rc_EpisodeShow);
  EXPECT_EQ(info->FdwTotalepisode, -1);
  EXPECT_EQ(info->FdwCurentepisode, 0);
  EXPECT_EQ(info->FUpdateCount, 0);
  EXPECT_TRUE(info->GetSummary().isEmpty());
  EXPECT_TRUE(info->FstrStatus.isEmpty());
  EXPECT_EQ(info->FPlayStatus, psUpdating);  // an empty status text
  EXPECT_TRUE(info->FLastPlayedEp.isEmpty());
}

struct IdCase {
  const char* name;
  QJsonObject obj;
  const char* id;  // nullptr: skipped
};

// rid takes precedence over id, and a numeric rid becomes its decimal text. An object with neither
// is dropped with exactly one log line, while the reply still yields a collection, here an empty
// one.
TEST_F(JSON2Resources, IdComesFromRidElseId) {
  const IdCase cases[] = {
      {"rid", Minimal("a"), "a"},
      {"rid before id", With(Minimal("a"), {{"id", "b"}}), "a"},
      {"id", With(Without(Minimal("a"), "rid"), {{"id", "b"}}), "b"},
      {"numeric rid", With(Minimal("a"), {{"rid", 10001}}), "10001"},
      {"no id", Without(Minimal("a"), "rid"), nullptr},
  };
  for (const auto& c : cases) {
    log.Clear();
    const auto list = TJSON2Resources::FromJSON(ListText({c.obj}));
    ASSERT_TRUE(list) << c.name;
    if (!c.id) {
      EXPECT_EQ(list->Count(), 0) << c.name;
      // The logged line quotes the offending object's text, which begins with the brace after the
      // colon.
      EXPECT_TRUE(log.Lines().filter("Failed get \"id\" from jsobj: {").size() == 1) << c.name;
      continue;
    }
    EXPECT_EQ(Ids(*list), QStringList{c.id}) << c.name;
  }
}

// The reply is read by a parser of its own: members read as the text Qt's
// reader gave them before, in the cases where two readers may differ.
TEST_F(JSON2Resources, MembersReadAsBeforeWhereReadersMayDiffer) {
  // Each case supplies one object as raw text, so the test controls spellings a JSON builder would
  // normalise: a repeated key, 12.0, an integer above 2^53, escapes. For example, 9007199254740993
  // is 2^53+1, which a double cannot hold, so it reads as 9007199254740992; 0.1 comes out with 17
  // significant digits.
  const struct {
    const char* name;
    const char* object;  // a resource object's text
    const char* field;   // "id", "name" or "year"
    const char* expected;
  } cases[] = {
      {"a member given twice counts with its last value",
       R"({"rid":"a","rid":"b","resName":"n","updateTime":"t","placard":"p"})", "id", "b"},
      {"a whole number as an integer", R"({"rid":12.0,"resName":"n","updateTime":"t","placard":"p"})", "id",
       "12"},
      {"a number too large for an exact integer",
       R"({"rid":9007199254740993,"resName":"n","updateTime":"t","placard":"p"})", "id", "9007199254740992"},
      {"a fraction in full", R"({"rid":"a","resName":0.1,"updateTime":"t","placard":"p"})", "name",
       "0.10000000000000001"},
      {"an object in Qt's compact form, keys sorted",
       R"({"rid":"a","resName":{"z": 1, "b": [1, 2]},"updateTime":"t","placard":"p"})", "name",
       R"({"b":[1,2],"z":1})"},
      {"escapes undone", R"({"rid":"a\u00e9\n","resName":"n","updateTime":"t","placard":"p"})", "id",
       "a\xc3\xa9\n"},
      {"null as empty text", R"({"rid":"a","resName":"n","updateTime":"t","placard":"p","year":null})",
       "year", ""},
      {"true as text", R"({"rid":"a","resName":"n","updateTime":"t","placard":"p","year":true})", "year",
       "true"},
  };
  for (const auto& c : cases) {
    // The object text is spliced in unescaped, into a reply with code 1 and no message, which the
    // parser accepts.
    const QString text = QStringLiteral("{\"code\":1,\"result\":[%1]}").arg(QString::fromUtf8(c.object));
    const auto list = TJSON2Resources::FromJSON(text);
    ASSERT_TRUE(list && list->Count() == 1) << c.name;
    const auto info = std::dynamic_pointer_cast<TResourceInfo>(list->toArray()[0].second);
    // Picks the record field that the case names; any name other than "id" or "name" reads the
    // year.
    const QString field = QLatin1String(c.field) == QLatin1String("id")     ? info->FdwResID
                          : QLatin1String(c.field) == QLatin1String("name") ? info->FstrResName
                                                                            : info->FnYear;
    EXPECT_EQ(field, QString::fromUtf8(c.expected)) << c.name;
  }
  // Bytes that are no UTF-8 make the whole text unreadable, as before.
  EXPECT_EQ(ParseResourceList(QByteArray("{\"code\":1,\"result\":[\"\xff\"]}")).kind, TResourceList::NotJson);
}

// The id is built with an explicit length of 3 so that the NUL survives into the QString. That
// object alone is dropped with one log line, and the plain "a" after it is kept.
TEST_F(JSON2Resources, IdWithANulIsRefusedAndTheListGoesOn) {
  // Cut at the NUL, "a\0b" would come back from the cache as resource "a".
  const auto list =
      TJSON2Resources::FromJSON(ListText({Minimal(QString::fromUtf16(u"a\u0000b", 3)), Minimal("a")}));
  ASSERT_TRUE(list);
  EXPECT_EQ(Ids(*list), QStringList{"a"});
  EXPECT_EQ(log.Lines().filter("Refused resource id with a NUL character").size(), 1);
}

// The objects in each case carry rids "1", "2" and so on, so the check can look records up by
// their position.
struct CategoryCase {
  const char* name;
  QJsonArray objects;
  std::vector<TResourceCategory> expected;
};

// A category, once read, carries over to later objects that have none. category wins over
// resourceInfoCategory, an unknown code such as 7 keeps the default, and a text code is rounded,
// so "2.6" gives 3. Codes 3 and 4 with a currentEpisode below 1999 come out as rc_EpisodeShow for
// that object only. Code 3 at 1999 or above, or with no currentEpisode, stays rc_VarietyShow,
// which is why the last case's second object is rc_VarietyShow.
TEST_F(JSON2Resources, CategoryIsCarriedAndNumberedShowsCountEpisodes) {
  const CategoryCase cases[] = {
      {"carried to the next object",
       {With(Minimal("1"), {{"category", 2}}), Minimal("2")},
       {rc_CartoonShow, rc_CartoonShow}},
      {"category wins over resourceInfoCategory",
       {With(Minimal("1"), {{"resourceInfoCategory", 2}, {"category", 3}})},
       {rc_VarietyShow}},
      {"resourceInfoCategory alone", {With(Minimal("1"), {{"resourceInfoCategory", 4}})}, {rc_PersonalShow}},
      {"unknown code keeps the default", {With(Minimal("1"), {{"category", 7}})}, {rc_EpisodeShow}},
      {"code as text, rounded", {With(Minimal("1"), {{"category", "2.6"}})}, {rc_VarietyShow}},
      {"variety with 40 episodes",
       {With(Minimal("1"), {{"category", 3}, {"currentEpisode", 40}})},
       {rc_EpisodeShow}},
      {"variety at 1998",
       {With(Minimal("1"), {{"category", 3}, {"currentEpisode", 1998}})},
       {rc_EpisodeShow}},
      {"variety at 1999",
       {With(Minimal("1"), {{"category", 3}, {"currentEpisode", 1999}})},
       {rc_VarietyShow}},
      {"variety with a date",
       {With(Minimal("1"), {{"category", 3}, {"currentEpisode", 20261201}})},
       {rc_VarietyShow}},
      {"variety without current", {With(Minimal("1"), {{"category", 3}})}, {rc_VarietyShow}},
      {"fourth kind numbered",
       {With(Minimal("1"), {{"category", 4}, {"currentEpisode", 12}})},
       {rc_EpisodeShow}},
      {"cartoon stays cartoon",
       {With(Minimal("1"), {{"category", 2}, {"currentEpisode", 12}})},
       {rc_CartoonShow}},
      {"rule does not change the carried code",
       {With(Minimal("1"), {{"category", 3}, {"currentEpisode", 5}}), Minimal("2")},
       {rc_EpisodeShow, rc_VarietyShow}},
  };
  for (const auto& c : cases) {
    const auto list = TJSON2Resources::FromJSON(ListText(c.objects));
    ASSERT_TRUE(list) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // Records are numbered from 1, so i + 1 finds the i-th expected record.
      const auto info = std::dynamic_pointer_cast<IResourceInfo>(list->Get(QString::number(i + 1)));
      ASSERT_TRUE(info) << c.name;
      EXPECT_EQ(info->GetCategory(), c.expected[i]) << c.name << " #" << i;
    }
  }
}

struct StatusCase {
  const char* status;
  int current;
  const char* text;
  TPlayStatus play;
};

// A status beginning with the first case's prefix is replaced by that prefix, a space and
// currentEpisode, whatever followed it; a leading space blocks the rewrite. An eight-digit episode
// that forms a real calendar day is written with dashes, while an impossible day stays as plain
// digits. Only the fourth and fifth cases give psNotReleased; every other text, including the
// empty one, gives psUpdating.
TEST_F(JSON2Resources, UpdatedToStatusIsRewrittenAndPlayStatusFollowsTheText) {
  const StatusCase cases[] = {
      {"更新至12集", 12, "更新至 12", psUpdating},
      {"更新至", 0, "更新至 0", psUpdating},
      {"更新至第3集 上映中", 7, "更新至 7", psUpdating},
      {"即将上映", 0, "即将上映", psNotReleased},
      {"2027年上映", 0, "2027年上映", psNotReleased},
      {"已完结", 40, "已完结", psUpdating},
      {"", 0, "", psUpdating},
      {" 更新至5", 5, " 更新至5", psUpdating},  // must begin with it
      // A dated show reads its episode as a date.
      {"更新至20261205期", 20261205, "更新至 2026-12-05期", psUpdating},
      {"更新至", 20261340, "更新至 20261340", psUpdating},  // no such day
  };
  for (const auto& c : cases) {
    const auto info = Only(With(Minimal("1"), {{"status", c.status}, {"currentEpisode", c.current}}));
    ASSERT_TRUE(info) << c.status;
    EXPECT_EQ(info->FstrStatus, QString(c.text)) << c.status;
    EXPECT_EQ(info->FPlayStatus, c.play) << c.status;
  }
}

struct LastPlayedCase {
  const char* name;
  QJsonObject extra;
  const char* episode;
};

// A lastPlayProgress object decides by itself: its episode member is taken, or nothing when that
// member is absent. A text lastPlayProgress yields empty even though lastedEpisode is present.
// Only without lastPlayProgress is lastedEpisode used, a number becoming its digits.
TEST_F(JSON2Resources, LastPlayedEpisodeFromProgressElseLastedEpisode) {
  const LastPlayedCase cases[] = {
      {"progress object", {{"lastPlayProgress", QJsonObject{{"episode", "7"}}}, {"lastedEpisode", "3"}}, "7"},
      {"progress as text", {{"lastPlayProgress", "7"}, {"lastedEpisode", "3"}}, ""},
      {"progress without episode", {{"lastPlayProgress", QJsonObject{}}}, ""},
      {"lasted episode", {{"lastedEpisode", "3"}}, "3"},
      {"lasted episode as number", {{"lastedEpisode", 20261201}}, "20261201"},
      {"neither", {}, ""},
  };
  for (const auto& c : cases) {
    const auto info = Only(With(Minimal("1"), c.extra));
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->FLastPlayedEp, QString(c.episode)) << c.name;
  }
}

// When one reply repeats an id, the first object is kept, and the second is neither stored nor
// merged into it.
TEST_F(JSON2Resources, FirstOfTwoEqualIdsWins) {
  const auto list = TJSON2Resources::FromJSON(
      ListText({With(Minimal("1"), {{"resName", "first"}}), With(Minimal("1"), {{"resName", "second"}})}));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(std::dynamic_pointer_cast<IResourceInfo>(list->Get("1"))->GetResName(), "first");
}

struct BrokenCase {
  const char* name;
  QString text;
  int count;  // -1: no collection (the follow list stays as it was)
};

// The whole reply gives nullptr if it is not a JSON object or lacks a result array. It does too if
// any object lacks resName, updateTime or placard, or holds in a numeric member a boolean, null,
// non-numeric text or a value beyond 32 bits. Non-object entries in the array are skipped, and an
// empty array gives an empty collection, not nullptr.
TEST_F(JSON2Resources, BrokenRepliesHaveDefinedOutcomes) {
  const BrokenCase cases[] = {
      {"empty text", "", -1},
      {"not JSON", "<html>502</html>", -1},
      {"truncated", ListText({Minimal("1")}).left(30), -1},
      {"array at the top", "[{\"rid\":\"1\"}]", -1},
      {"no result", "{\"code\":0,\"message\":\"error\"}", -1},
      {"result not an array", "{\"code\":1,\"result\":{\"rid\":\"1\"}}", -1},
      {"empty result", ListText({}), 0},
      {"non-objects skipped", ListText({1, "x", QJsonValue(), QJsonArray{}, Minimal("1")}), 1},
      {"missing resName", ListText({Minimal("1"), Without(Minimal("2"), "resName")}), -1},
      {"missing updateTime", ListText({Without(Minimal("1"), "updateTime")}), -1},
      {"missing placard", ListText({Without(Minimal("1"), "placard")}), -1},
      {"non-numeric total", ListText({With(Minimal("1"), {{"totalEpisode", "abc"}})}), -1},
      {"boolean current", ListText({With(Minimal("1"), {{"currentEpisode", true}})}), -1},
      {"null update count", ListText({With(Minimal("1"), {{"updateCount", QJsonValue()}})}), -1},
      {"count beyond 32 bits", ListText({With(Minimal("1"), {{"updateCount", 1e12}})}), -1},
      {"non-numeric category", ListText({With(Minimal("1"), {{"category", "drama"}})}), -1},
  };
  for (const auto& c : cases) {
    const auto list = TJSON2Resources::FromJSON(c.text);
    if (c.count < 0) {
      EXPECT_EQ(list, nullptr) << c.name;
    } else {
      ASSERT_TRUE(list) << c.name;
      EXPECT_EQ(list->Count(), c.count) << c.name;
    }
  }
}

// The constructor and HandleJSON throw at the first faulty object. Records read before it stay in
// the list and later ones are never read, while FromJSON turns the same failure into nullptr.
TEST_F(JSON2Resources, FaultyObjectEndsTheListWithAnError) {
  const QString text = ListText({Minimal("1"), Without(Minimal("2"), "placard"), Minimal("3")});
  EXPECT_THROW(TJSON2Resources{text}, EResourceListError);
  TJSON2Resources list;
  EXPECT_THROW(list.HandleJSON(text), EResourceListError);
  EXPECT_EQ(Ids(list), QStringList{"1"});  // the rest is not applied
}

// HandleJSON writes a header line and then the raw reply text as the first two captured lines.
TEST_F(JSON2Resources, LogsTheTextAtLowLevel) {
  const QString text = ListText({Minimal("1")});
  TJSON2Resources list;
  list.HandleJSON(text);
  ASSERT_GE(log.Lines().size(), 2);
  EXPECT_TRUE(log.Lines()[0].endsWith("TJSON2Resources.HandleJSON =>"));
  EXPECT_TRUE(log.Lines()[1].endsWith(text));
}

// nullptr lets a caller keep its follow list when the reply has no result, whereas an empty
// result, once assigned, empties the list.
TEST_F(JSON2Resources, EmptyResultEmptiesTheFollowListAndNoResultLeavesIt) {
  TCollectionSubject follow;
  follow.Add("1", std::make_shared<TResourceInfo>());
  EXPECT_EQ(TJSON2Resources::FromJSON("{\"code\":0}"), nullptr);  // nothing to assign
  EXPECT_EQ(follow.Count(), 1);
  const auto empty = TJSON2Resources::FromJSON(ListText({}));
  ASSERT_TRUE(empty);
  follow.Assign(*empty);
  EXPECT_EQ(follow.Count(), 0);
}

}  // namespace
}  // namespace zefo
