// The local cache on a real SQLite file: schema and version check, the
// record round trip, the per-user links, transactions and broken files.

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <memory>
#include <vector>

#include "DataTestSupport.h"
#include "LogCapture.h"
#include "ScopeGuard.h"
#include "TestEnv.h"
#include "data/DBResources.h"
#include "data/store/LocalCache.h"
#include "data/store/PosterStore.h"
#include "shell/CommonLog.h"
#include "shell/Delays.h"

namespace zefo {
namespace {

// Builds a fully filled record whose poster link and local picture both derive from the id. For
// example, "r1" gets GetPosterDir() + "r1.jpg" as its picture, which lies inside the poster
// folder, so a reload keeps it. The poster-path test shows that a picture outside that folder is
// dropped instead. Every other field is fixed, so tests change only the fields they check.
std::shared_ptr<TResourceInfo> MakeRes(const QString& id, const QString& name = QStringLiteral("名字")) {
  auto r = std::make_shared<TResourceInfo>();
  r->FdwResID = id;
  r->FstrResName = name;
  r->FCategory = rc_CartoonShow;
  r->FRegion = QStringLiteral("大陆");
  r->FClass = QStringLiteral("古装");
  r->FdwTotalepisode = 40;
  r->FdwCurentepisode = 12;
  r->FstrUpdateTime = QStringLiteral("2026-05-01 20:15:00");
  r->FstrPoster = QStringLiteral("http://img.example/p/") + id + QStringLiteral(".jpg");
  r->FstrSummary = QStringLiteral("一部剧");
  r->FstrStatus = QStringLiteral("更新至 12");
  r->FnYear = QStringLiteral("2026");
  r->FstrLocalPic = GetPosterDir() + id + QStringLiteral(".jpg");
  return r;
}

// Direct look into the file, bypassing the module.
class TRawDb {
 public:
  // Waits for the cache's writer thread as another reader or writer of the
  // file would, instead of failing at once while it holds the file.
  explicit TRawDb(const QString& file) : FDb(QFile::encodeName(file).toStdString(), SQLite::OPEN_READWRITE) {
    FDb.setBusyTimeout(5000);
  }
  int Count(const std::string& sql) {
    SQLite::Statement q(FDb, sql);
    return q.executeStep() ? q.getColumn(0).getInt() : -1;
  }
  // Returns "<no row>" when the query yields nothing. An emptied version table then fails a
  // comparison against "1.1" with a readable value instead of an empty string.
  QString Text(const std::string& sql) {
    SQLite::Statement q(FDb, sql);
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QStringLiteral("<no row>");
  }
  // The user is bound as a parameter, so names holding quotes match literally. The rows are sorted
  // by resource_id, so tests can compare with a sorted list whatever order the links were written
  // in.
  QStringList Links(const QString& user) {
    SQLite::Statement q(FDb, "select resource_id from user_resource where user_id=? order by resource_id");
    q.bind(1, user.toStdString());
    QStringList ids;
    while (q.executeStep()) ids << QString::fromUtf8(q.getColumn(0).getText());
    return ids;
  }
  // Runs the SQL text as given, which may hold several statements. Tests use it to damage files,
  // add triggers, and take or release locks from a second connection.
  void Exec(const std::string& sql) { FDb.exec(sql); }

 private:
  SQLite::Database FDb;
};

// Each test gets a new temporary folder, so the cache file is always missing when a test starts.
// Tests that need an existing file build it with a first module and close it before opening again.
class LocalCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = test::MakeTempDir(QStringLiteral("cache"));
    FFile = FDir + QStringLiteral("/cache.db");
  }

  // init is checked with EXPECT rather than ASSERT, so a failed open still hands back the module
  // for further checks. The unique_ptr owns the connection: letting it go out of scope closes the
  // file, which is why many tests write in an inner block before reopening.
  std::unique_ptr<TDataModule2> OpenModule() {
    auto db = std::make_unique<TDataModule2>();
    EXPECT_TRUE(db->init(FFile));
    return db;
  }

  // FFile always lies inside FDir; the locked-file test lists FDir to prove no extra files appear
  // beside it.
  QString FDir, FFile;
  // Collects the log output during the test, so a test can check which message a recovery path
  // wrote.
  test::LogCapture log;
};

// TableNames promises no order, so the list is sorted before it is compared with kTables.
QStringList SortedTables(TDataModule2& db) {
  QStringList t = db.TableNames();
  t.sort();
  return t;
}

// Kept in alphabetical order to match SortedTables; six names, so a file with a seventh or a
// missing table compares unequal.
const QStringList kTables = {QStringLiteral("playsresource"),         QStringLiteral("resourceinfo"),
                             QStringLiteral("resourceinfo_category"), QStringLiteral("user_history"),
                             QStringLiteral("user_resource"),         QStringLiteral("version")};

// A missing file is created with the full schema and a single version row holding the text "1.1",
// not a number.
TEST_F(LocalCacheTest, MissingFileIsCreatedWithSixTablesAndVersion) {
  ASSERT_FALSE(QFileInfo::exists(FFile));
  auto db = OpenModule();
  EXPECT_TRUE(QFileInfo::exists(FFile));
  EXPECT_EQ(SortedTables(*db), kTables);
  TRawDb raw(FFile);
  EXPECT_EQ(raw.Count("select count(*) from version"), 1);
  EXPECT_EQ(raw.Text("select version from version"), QStringLiteral("1.1"));
  EXPECT_EQ(raw.Text("select typeof(version) from version"), QStringLiteral("text"));
  // After init the module is the one returned by the process-wide Instance accessor.
  EXPECT_EQ(TDataModule2::Instance(), db.get());
}

struct TColumnCase {
  const char* table;
  const char* column;
  const char* type;
  bool notNull;
  bool primaryKey;
  bool defaultNull;
};

// The file format shared with other installations, column by column.
const TColumnCase kSchema[] = {
    {"version", "version", "char", false, false, false},
    {"resourceinfo_category", "id", "int(11)", true, true, false},
    {"resourceinfo_category", "description", "varchar(255)", false, false, true},
    {"resourceinfo_category", "name", "varchar(255)", false, false, true},
    {"resourceinfo", "id", "varchar(64)", true, true, false},
    {"resourceinfo", "actorlist", "varchar(255)", false, false, true},
    {"resourceinfo", "aliaslist", "varchar(255)", false, false, true},
    {"resourceinfo", "bianjulist", "varchar(255)", false, false, true},
    {"resourceinfo", "compere", "varchar(255)", false, false, true},
    {"resourceinfo", "currentepisode", "int(11)", false, false, true},
    {"resourceinfo", "directorlist", "varchar(255)", false, false, true},
    {"resourceinfo", "duration", "int(11)", false, false, true},
    {"resourceinfo", "firstdate", "datetime", false, false, true},
    {"resourceinfo", "foreignname", "varchar(255)", false, false, true},
    {"resourceinfo", "is_important", "tinyint(1)", false, false, true},
    {"resourceinfo", "language", "varchar(255)", false, false, true},
    {"resourceinfo", "last_updated", "datetime", false, false, true},
    {"resourceinfo", "madeinlist", "varchar(255)", false, false, true},
    {"resourceinfo", "placard", "varchar(255)", false, false, true},
    {"resourceinfo", "playstype", "varchar(255)", false, false, true},
    {"resourceinfo", "rating", "float", false, false, true},
    {"resourceinfo", "resname", "varchar(255)", false, false, true},
    {"resourceinfo", "resourceUrl", "varchar(255)", false, false, true},
    {"resourceinfo", "seriesname", "varchar(255)", false, false, true},
    {"resourceinfo", "status", "varchar(255)", false, false, true},
    {"resourceinfo", "summary", "text", false, false, false},
    {"resourceinfo", "totalepisode", "int(11)", false, false, true},
    {"resourceinfo", "totalseason", "int(11)", false, false, true},
    {"resourceinfo", "tv", "varchar(255)", false, false, true},
    {"resourceinfo", "updatelaw", "varchar(255)", false, false, true},
    {"resourceinfo", "year", "int(11)", false, false, true},
    {"resourceinfo", "category", "int(11)", false, false, true},
    {"resourceinfo", "is_recommend", "int(11)", false, false, true},
    {"resourceinfo", "resname_pinyin", "varchar(255)", false, false, true},
    {"resourceinfo", "douban", "varchar(255)", false, false, true},
    {"resourceinfo", "resource_status", "varchar(255)", false, false, true},
    {"resourceinfo", "current_min_episode", "int(11)", false, false, true},
    {"resourceinfo", "LocalPic", "varchar(255)", false, false, true},
    {"playsresource", "id", "varchar(64)", true, true, false},
    {"playsresource", "episode", "int(11)", false, false, true},
    {"playsresource", "seasonname", "varchar(255)", false, false, true},
    {"playsresource", "sourceofsite", "varchar(255)", false, false, true},
    {"playsresource", "sourceurl", "varchar(255)", false, false, true},
    {"playsresource", "resource_id", "varchar(64)", false, false, true},
    {"playsresource", "title", "varchar(255)", false, false, true},
    {"playsresource", "player", "varchar(2083)", false, false, true},
    {"playsresource", "min_episode", "int(11)", false, false, true},
    {"playsresource", "duration", "int(11)", false, false, true},
    {"user_resource", "resource_id", "varchar(64)", false, false, true},
    {"user_resource", "user_id", "varchar(64)", false, false, true},
    {"user_history", "episodes_id", "varchar(64)", true, false, false},
    {"user_history", "resource_id", "varchar(64)", false, false, true},
};

// kSchema is read in order while the tables are walked in this fixed order. Its rows must
// therefore follow both the table order below and each table's column declaration order.
TEST_F(LocalCacheTest, SchemaMatchesTheFileFormatColumnByColumn) {
  OpenModule();
  SQLite::Database raw(QFile::encodeName(FFile).toStdString(), SQLite::OPEN_READONLY);
  size_t i = 0;
  for (const char* table : {"version", "resourceinfo_category", "resourceinfo", "playsresource",
                            "user_resource", "user_history"}) {
    // table_info returns one row per column in declaration order; that order is what lets kSchema
    // be consumed with a single running index.
    SQLite::Statement q(raw, std::string("PRAGMA table_info(") + table + ")");
    while (q.executeStep()) {
      // Checked before indexing, so a file with more columns than kSchema fails here instead of
      // reading past the array.
      ASSERT_LT(i, std::size(kSchema)) << "extra column in " << table;
      const TColumnCase& c = kSchema[i++];
      SCOPED_TRACE(std::string(c.table) + "." + c.column);
      EXPECT_STREQ(table, c.table);
      EXPECT_EQ(q.getColumn("name").getString(), c.column);
      // SQLite reports some type names in capitals; the exact text is
      // checked against the CREATE statements below.
      EXPECT_EQ(QString::fromStdString(q.getColumn("type").getString()).toLower(), QLatin1String(c.type));
      EXPECT_EQ(q.getColumn("notnull").getInt() != 0, c.notNull);
      EXPECT_EQ(q.getColumn("pk").getInt() != 0, c.primaryKey);
      EXPECT_EQ(
          q.getColumn("dflt_value").isNull() ? std::string("<none>") : q.getColumn("dflt_value").getString(),
          c.defaultNull ? "NULL" : "<none>");
    }
  }
  // Catches the opposite case: the file has fewer columns than kSchema lists.
  EXPECT_EQ(i, std::size(kSchema));

  // The statements quote every name with backquotes except the version
  // table's own; columns are separated by commas without blanks.
  for (const char* table :
       {"resourceinfo_category", "resourceinfo", "playsresource", "user_resource", "user_history"}) {
    // Builds the exact CREATE text from kSchema. For user_history this gives "CREATE TABLE
    // `user_history` (`episodes_id` varchar(64) NOT NULL,`resource_id` varchar(64) DEFAULT NULL)".
    // That table has no key, so no PRIMARY KEY clause is added.
    std::string expected = std::string("CREATE TABLE `") + table + "` (";
    bool first = true, keyed = false;
    for (const TColumnCase& c : kSchema) {
      if (std::string(c.table) != table) continue;
      // Type names come from kSchema in their original case, so this comparison also checks the
      // case that the lower-cased table_info check above ignored.
      expected += std::string(first ? "" : ",") + "`" + c.column + "` " + c.type +
                  (c.notNull       ? " NOT NULL"
                   : c.defaultNull ? " DEFAULT NULL"
                                   : "");
      keyed = keyed || c.primaryKey;
      first = false;
    }
    // Every keyed table in kSchema has its key on id, so the key clause can name `id` directly.
    expected += keyed ? ",PRIMARY KEY (`id`))" : ")";
    SQLite::Statement sql(raw, "select sql from sqlite_master where name=?");
    sql.bind(1, table);
    ASSERT_TRUE(sql.executeStep());
    EXPECT_EQ(sql.getColumn(0).getString(), expected);
  }
  SQLite::Statement ver(raw, "select sql from sqlite_master where name='version'");
  ASSERT_TRUE(ver.executeStep());
  // The version table is the exception noted above: no backquotes and a space after its name.
  EXPECT_EQ(ver.getColumn(0).getString(), "CREATE TABLE version(version char)");

  // The category table is seeded with four rows, ids 1 to 4. Each row's description equals its
  // name. The final executeStep check proves there is no fifth row.
  SQLite::Statement cat(raw, "select id, description, name from resourceinfo_category order by rowid");
  const char* const names[] = {"电视剧", "动画", "综艺", "游戏"};
  for (int id = 1; id <= 4; ++id) {
    ASSERT_TRUE(cat.executeStep());
    EXPECT_EQ(cat.getColumn(0).getInt(), id);
    EXPECT_EQ(cat.getColumn(1).getString(), names[id - 1]);
    EXPECT_EQ(cat.getColumn(2).getString(), names[id - 1]);
  }
  EXPECT_FALSE(cat.executeStep());
}

// What the version check does with a file that was built before.
struct TVersionCase {
  // Used only as the test's name suffix and printed label.
  const char* name;
  const char* tamper;  // SQL run on a good cache before it is reopened
  bool kept;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TVersionCase& c, std::ostream* os) { *os << c.name; }

class LocalCacheVersionTest : public LocalCacheTest, public ::testing::WithParamInterface<TVersionCase> {};

// The first block writes one record and its link for u1, then closes the file. The file is then
// changed and reopened. Afterwards the file either still holds that row and link, or has been
// rebuilt empty with the six tables and version "1.1".
TEST_P(LocalCacheVersionTest, KeepsOnlyTheCurrentSixTableFile) {
  {
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("u1"));
    cache.Add(QStringLiteral("r1"), MakeRes(QStringLiteral("r1")));
  }
  // The TRawDb is a temporary, so its connection closes before the module opens the file again.
  if (*GetParam().tamper) TRawDb(FFile).Exec(GetParam().tamper);

  auto db = OpenModule();
  EXPECT_EQ(SortedTables(*db), kTables);
  TRawDb raw(FFile);
  EXPECT_EQ(raw.Text("select version from version"), QStringLiteral("1.1"));
  EXPECT_EQ(raw.Count("select count(*) from user_resource"), GetParam().kept ? 1 : 0);
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), GetParam().kept ? 1 : 0);
  // A file with the wrong shape or version is rebuilt in place; unlike a damaged file, it is never
  // set aside.
  EXPECT_TRUE(db->SetAsideFileName().isEmpty());
}

// version_as_number stores 1.1 as a number and is still kept, so the check accepts the number as
// well as the text. no_version_table adds another table so the file still has six, yet it is
// rebuilt. five_tables lacks one table and is rebuilt.
INSTANTIATE_TEST_SUITE_P(
    Files, LocalCacheVersionTest,
    ::testing::Values(TVersionCase{"unchanged", "", true},
                      TVersionCase{"seventh_table", "create table extra(x)", false},
                      TVersionCase{"other_version", "update version set version='1.0'", false},
                      TVersionCase{"version_as_number", "update version set version=1.1", true},
                      TVersionCase{"empty_version_table", "delete from version", false},
                      TVersionCase{"no_version_table", "drop table version; create table other(x)", false},
                      TVersionCase{"five_tables", "drop table user_history", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero-byte file counts as a new database: the tables are created in it and nothing is set
// aside.
TEST_F(LocalCacheTest, EmptyExistingFileIsBuiltInPlace) {
  QFile f(FFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  auto db = OpenModule();
  EXPECT_EQ(SortedTables(*db), kTables);
  EXPECT_TRUE(db->SetAsideFileName().isEmpty());
}

// A file that is no database, or a damaged one, is kept aside and a fresh
// cache built; the client starts as usual.
struct TBrokenCase {
  // Used only as the test's name suffix and printed label.
  const char* name;
  int damageFrom;  // damage a real cache from this offset on; 0 writes junk instead
};

// Prints the case by name in gtest failure messages.
void PrintTo(const TBrokenCase& c, std::ostream* os) { *os << c.name; }

class LocalCacheBrokenTest : public LocalCacheTest, public ::testing::WithParamInterface<TBrokenCase> {};

// In both branches the file's bytes are saved just before init, so the set-aside copy can be
// compared byte for byte. Init must report success, keep the old bytes under a new name, and leave
// a usable empty cache.
TEST_P(LocalCacheBrokenTest, SetsTheFileAsideAndRebuilds) {
  QByteArray original;
  if (GetParam().damageFrom > 0) {
    {
      auto db = OpenModule();
      TDBResources cache(*db);
      cache.SetUserName(QStringLiteral("u1"));
      TCollection list;
      // The 200 records with 300-character summaries make the file large. The ASSERT below then
      // holds: at least 8192 bytes lie past the damage offset.
      for (int i = 0; i < 200; ++i) {
        auto r = MakeRes(QStringLiteral("r%1").arg(i));
        r->FstrSummary = QString(300, QLatin1Char('s'));
        list.Add(r->FdwResID, r);
      }
      cache.Assign(list);
    }
    QFile f(FFile);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const int from = GetParam().damageFrom;
    ASSERT_GT(f.size(), from + 8192);
    f.seek(from);
    // Overwrites everything from the offset to the end of the file with one repeated byte. The
    // header before the offset stays intact.
    f.write(QByteArray(int(f.size()) - from, '\xA5'));
    f.close();
  } else {
    QFile f(FFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a database, just some text\n");
    f.close();
    // A journal beside it must not be replayed into the new file.
    QFile j(FFile + QStringLiteral("-journal"));
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    // A journal beside the junk file; it is checked after init to be gone rather than replayed
    // into the rebuilt cache.
    j.write(QByteArray(600, '\x01'));
    j.close();
  }
  {
    QFile f(FFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    original = f.readAll();
  }

  // A stack module lets the test check init's result directly. Recovery from a broken file counts
  // as success here, unlike the missing-folder and locked-file cases, where init returns false.
  TDataModule2 db;
  EXPECT_TRUE(db.init(FFile));
  EXPECT_EQ(SortedTables(db), kTables);
  const QString aside = db.SetAsideFileName();
  ASSERT_FALSE(aside.isEmpty());
  // The kept copy is named after the cache path plus ".broken-" and a suffix, so it stays in the
  // same folder.
  EXPECT_TRUE(aside.startsWith(FFile + QStringLiteral(".broken-")));
  QFile kept(aside);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), original);
  EXPECT_FALSE(QFileInfo::exists(FFile + QStringLiteral("-journal")));
  EXPECT_TRUE(log.Contains(QStringLiteral("set aside as ") + aside));

  // The rebuilt cache starts empty for u1 and accepts a write, which reaches the new file as a
  // link.
  TDBResources cache(db);
  cache.SetUserName(QStringLiteral("u1"));
  EXPECT_EQ(cache.Count(), 0);
  cache.Add(QStringLiteral("n1"), MakeRes(QStringLiteral("n1")));
  EXPECT_EQ(TRawDb(FFile).Links(QStringLiteral("u1")), QStringList{QStringLiteral("n1")});
}

// A damageFrom of 0 selects the branch that writes text instead of damaging a real cache.
INSTANTIATE_TEST_SUITE_P(Files, LocalCacheBrokenTest,
                         ::testing::Values(TBrokenCase{"not_a_database", 0},
                                           // Behind the 100-byte header: the table list is gone.
                                           TBrokenCase{"damaged_table_list", 100},
                                           // Only data pages: the version still reads "1.1".
                                           TBrokenCase{"damaged_data_pages", 6 * 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

// Init reports failure because the folder does not exist, yet IsOpen is true. The module keeps
// working on an in-memory database, so writes raise no error and the log says so.
TEST_F(LocalCacheTest, UnusableFolderFallsBackToMemory) {
  TDataModule2 db;
  // A folder where the file should be cannot be opened, nor renamed into
  // a file; the cache still works for this run.
  const QString missing = FDir + QStringLiteral("/no/such/folder/cache.db");
  EXPECT_FALSE(db.init(missing));
  EXPECT_TRUE(db.IsOpen());
  TDBResources cache(db);
  cache.SetUserName(QStringLiteral("u"));
  cache.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));
  EXPECT_TRUE(cache.LastError().isEmpty());
  EXPECT_TRUE(log.Contains(QStringLiteral("keeping the cache in memory")));
}

// Every cached field comes back as it went in, whatever characters it holds.
struct TRoundTripCase {
  // Used only as the test's name suffix and printed label.
  const char* name;
  QString id;
  // Each text field gets its own suffix added to this value, so a column read back into the wrong
  // field shows as a mismatch.
  QString text;  // used for every text field
  int32_t total, current;
  TResourceCategory category;
  QString year;
  // The play status a reload must report. Among the cases, only not_released expects
  // psNotReleased.
  TPlayStatus expectedStatus;
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) { *os << c.name; }

class LocalCacheRoundTripTest : public LocalCacheTest,
                                public ::testing::WithParamInterface<TRoundTripCase> {};

// Writes one record through a first module, closes the file, then reads it back through a second
// module. Every cached field must come back unchanged.
TEST_P(LocalCacheRoundTripTest, EveryFieldSurvivesAReload) {
  const TRoundTripCase& c = GetParam();
  auto r = std::make_shared<TResourceInfo>();
  r->FdwResID = c.id;
  r->FCategory = c.category;
  r->FstrResName = c.text + QStringLiteral("-name");
  r->FRegion = c.text + QStringLiteral("-region");
  r->FClass = c.text + QStringLiteral("-class");
  r->FdwTotalepisode = c.total;
  r->FdwCurentepisode = c.current;
  r->FstrUpdateTime = QStringLiteral("2026-12-01 08:00:05");
  r->FstrPoster = c.text + QStringLiteral("-poster");
  r->FstrSummary = c.text + QStringLiteral("-summary");
  r->FstrStatus = c.text;
  r->FnYear = c.year;
  r->FstrLocalPic = GetPosterDir() + c.text + QStringLiteral("-file.jpg");
  // Neither this field nor FLastPlayedEp is cached: after the reload they read back as 0 and an
  // empty string.
  r->FUpdateCount = 7;                     // not cached
  r->FLastPlayedEp = QStringLiteral("3");  // not cached
  {
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("viewer"));
    cache.Add(c.id, r);
    ASSERT_TRUE(cache.LastError().isEmpty()) << cache.LastError().toStdString();
  }
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("viewer"));
  ASSERT_EQ(cache.Count(), 1);
  // Get returns a base pointer; the cast reaches the getters and yields null on a wrong type,
  // which the ASSERT stops before any dereference.
  const auto back = std::dynamic_pointer_cast<IResourceInfo>(cache.Get(c.id));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetResID(), c.id);
  EXPECT_EQ(back->GetCategory(), c.category);
  EXPECT_EQ(back->GetResName(), r->FstrResName);
  EXPECT_EQ(back->GetRegion(), r->FRegion);
  EXPECT_EQ(back->GetClass(), r->FClass);
  EXPECT_EQ(back->GetTotalEpisode(), c.total);
  EXPECT_EQ(back->GetCurrentEpisode(), c.current);
  EXPECT_EQ(back->GetUpdateTime(), r->FstrUpdateTime);
  EXPECT_EQ(back->GetPoster(), r->FstrPoster);
  EXPECT_EQ(back->GetSummary(), r->FstrSummary);
  EXPECT_EQ(back->GetStatus(), c.text);
  EXPECT_EQ(back->GetYear(), c.year);
  EXPECT_EQ(back->GetPosterFile(), r->FstrLocalPic);
  EXPECT_EQ(back->GetPlayStatus(), c.expectedStatus);
  EXPECT_EQ(back->GetUpdateCount(), 0);
  EXPECT_EQ(back->GetLastPlayedEp(), QString());
}

// The quotes and injection_id cases put quotes, backquotes and SQL text into ids and fields; all
// must be stored literally. injection_id also uses the int32 limits. The minimum is written as
// -2147483647 - 1 because the literal 2147483648 does not fit in an int. empty_texts uses null
// strings and an empty year.
INSTANTIATE_TEST_SUITE_P(
    Records, LocalCacheRoundTripTest,
    ::testing::Values(TRoundTripCase{"chinese", QStringLiteral("5f3a9c"), QStringLiteral("更新至 12"), 40, 12,
                                     rc_EpisodeShow, QStringLiteral("2026"), psUpdating},
                      TRoundTripCase{"not_released", QStringLiteral("r2"), QStringLiteral("即将上映"), -1, 0,
                                     rc_CartoonShow, QStringLiteral("2027"), psNotReleased},
                      TRoundTripCase{"quotes", QStringLiteral("it's"),
                                     QStringLiteral("O'Brien \"the\" `x` ''"), 0, 20261201, rc_VarietyShow,
                                     QStringLiteral("2012年"), psUpdating},
                      TRoundTripCase{"injection_id", QStringLiteral("x' OR '1'='1"),
                                     QStringLiteral("'); DROP TABLE resourceinfo; --"), 2147483647,
                                     -2147483647 - 1, rc_PersonalShow, QString(), psUpdating},
                      TRoundTripCase{"empty_texts", QStringLiteral("e"), QString(), 0, 0, rc_EpisodeShow,
                                     QString(), psUpdating}),
    [](const auto& info) { return std::string(info.param.name); });

// A cache of an earlier client kept a dated show's status with the bare
// number: it reads back as the date the client shows now.
TEST_F(LocalCacheTest, ACachedDatedStatusReadsBackAsADate) {
  // Each case gives a stored status, a current episode, and the status expected after reload. A
  // bare number equal to a date-like current episode is shown as a dashed date with a suffix. A
  // plain episode count and a not-released status come back unchanged, even when the current
  // episode looks like a date.
  const struct {
    const char* stored;
    int32_t current;
    const char* shown;
  } cases[] = {{"更新至 20261205", 20261205, "更新至 2026-12-05期"},
               {"更新至 12", 12, "更新至 12"},
               {"即将上映", 20261205, "即将上映"}};
  int n = 0;
  for (const auto& c : cases) {
    // Ids d1, d2, d3 give each case its own row, since all cases use the same user and file.
    const QString id = QStringLiteral("d%1").arg(++n);
    auto r = MakeRes(id);
    r->FdwCurentepisode = c.current;
    r->FstrStatus = QString::fromUtf8(c.stored);
    {
      auto db = OpenModule();
      TDBResources cache(*db);
      cache.SetUserName(QStringLiteral("viewer"));
      cache.Add(id, r);
    }
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("viewer"));
    const auto back = std::dynamic_pointer_cast<IResourceInfo>(cache.Get(id));
    ASSERT_TRUE(back) << c.stored;
    EXPECT_EQ(back->GetStatus(), QString::fromUtf8(c.shown)) << c.stored;
  }
}

// The user name and one id hold quotes, so a statement built by pasting text could match other
// rows. Removing one id must drop only that user's link to it.
TEST_F(LocalCacheTest, QuotedIdsTouchOnlyTheirOwnRows) {
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("u' OR '1'='1"));
  cache.Add(QStringLiteral("plain"), MakeRes(QStringLiteral("plain")));
  cache.Add(QStringLiteral("x' OR '1'='1"), MakeRes(QStringLiteral("x' OR '1'='1")));
  TDBResources other(*db);  // shares the module's user, so switch back and forth
  other.SetUserName(QStringLiteral("bob"));
  other.Add(QStringLiteral("b1"), MakeRes(QStringLiteral("b1")));

  // RemoveResource acts on the module's current user, which the last SetUserName through `other`
  // left as bob.
  db->SetUserName(QStringLiteral("u' OR '1'='1"));
  db->RemoveResource(QStringLiteral("x' OR '1'='1"));
  TRawDb raw(FFile);
  EXPECT_EQ(raw.Links(QStringLiteral("u' OR '1'='1")), QStringList{QStringLiteral("plain")});
  EXPECT_EQ(raw.Links(QStringLiteral("bob")), QStringList{QStringLiteral("b1")});
  // Removal drops only the link; all three resource rows stay in resourceinfo.
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), 3);
}

// A removed link leaves its row behind. A later Add of the same id by another user replaces that
// row's values rather than adding a second row, and adds only the new user's link.
TEST_F(LocalCacheTest, AddingAKnownResourceOverwritesItsRowAndAddsOnlyTheLink) {
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("alice"));
  cache.Add(QStringLiteral("r1"), MakeRes(QStringLiteral("r1"), QStringLiteral("old")));
  cache.Remove(QStringLiteral("r1"));  // the row stays behind
  TRawDb raw(FFile);
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), 1);
  EXPECT_TRUE(raw.Links(QStringLiteral("alice")).isEmpty());

  TDBResources bob(*db);
  bob.SetUserName(QStringLiteral("bob"));
  auto fresh = MakeRes(QStringLiteral("r1"), QStringLiteral("new"));
  fresh->FdwCurentepisode = 30;
  bob.Add(QStringLiteral("r1"), fresh);
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), 1);
  EXPECT_EQ(raw.Text("select resname from resourceinfo where id='r1'"), QStringLiteral("new"));
  EXPECT_EQ(raw.Count("select currentepisode from resourceinfo where id='r1'"), 30);
  EXPECT_EQ(raw.Links(QStringLiteral("bob")), QStringList{QStringLiteral("r1")});
  EXPECT_EQ(raw.Count("select count(*) from user_resource"), 1);

  // Adding what is linked already adds no second link.
  db->AddResource(CacheRecordOf(*fresh));
  EXPECT_EQ(raw.Count("select count(*) from user_resource"), 1);
}

// Updating an id the file does not hold inserts nothing. Removing an id the current user does not
// link leaves other users' links alone.
TEST_F(LocalCacheTest, UpdateAndRemoveOfUnknownResourcesChangeNothing) {
  auto db = OpenModule();
  db->SetUserName(QStringLiteral("alice"));
  db->AddResource(CacheRecordOf(*MakeRes(QStringLiteral("r1"))));
  db->SetUserName(QStringLiteral("bob"));
  db->UpdateResource(CacheRecordOf(*MakeRes(QStringLiteral("ghost"))));
  db->RemoveResource(QStringLiteral("r1"));  // bob does not link it
  TRawDb raw(FFile);
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), 1);
  EXPECT_EQ(raw.Links(QStringLiteral("alice")), QStringList{QStringLiteral("r1")});
}

// Switching to a user with no links empties the collection, and switching back reloads the three
// entries from the file. The link count is unchanged, proving that neither switch wrote to
// user_resource.
TEST_F(LocalCacheTest, LoadingAUserWritesNothingAndSwitchingUsersSwapsTheList) {
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("alice"));
  for (const char* id : {"a", "b", "c"}) cache.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  EXPECT_TRUE(cache.Inited());

  TRawDb raw(FFile);
  const int before = raw.Count("select count(*) from user_resource");
  cache.SetUserName(QStringLiteral("nobody"));  // clearing three entries writes nothing
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.GetUserName(), QStringLiteral("nobody"));
  cache.SetUserName(QStringLiteral("alice"));
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(raw.Count("select count(*) from user_resource"), before);
  EXPECT_EQ(raw.Links(QStringLiteral("alice")).size(), 3);
}

// Before any user is set the collection is not inited, and an Add does not reach the file.
TEST_F(LocalCacheTest, WritesStayOffUntilAUserIsSet) {
  auto db = OpenModule();
  TDBResources cache(*db);
  EXPECT_FALSE(cache.Inited());
  cache.Add(QStringLiteral("early"), MakeRes(QStringLiteral("early")));
  EXPECT_EQ(TRawDb(FFile).Count("select count(*) from resourceinfo"), 0);
}

// Assign writes only the difference. Going from a,b,c to b,d drops the links to a and c, rewrites
// b's row with its new name, and adds d. Merge adds e without dropping anything. Assigning an
// empty list drops every link but keeps all five rows, and leaves no transaction open.
TEST_F(LocalCacheTest, AssignWritesTheDifferenceAndAnEmptyListDropsOnlyLinks) {
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("u"));
  TCollection first;
  for (const char* id : {"a", "b", "c"}) first.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  cache.Assign(first);
  TRawDb raw(FFile);
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"a", "b", "c"}));

  TCollection second;
  auto b2 = MakeRes(QStringLiteral("b"), QStringLiteral("b renamed"));
  second.Add(QStringLiteral("b"), b2);
  second.Add(QStringLiteral("d"), MakeRes(QStringLiteral("d")));
  cache.Assign(second);
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"b", "d"}));
  EXPECT_EQ(raw.Text("select resname from resourceinfo where id='b'"), QStringLiteral("b renamed"));

  TCollection merged;
  merged.Add(QStringLiteral("e"), MakeRes(QStringLiteral("e")));
  cache.Merge(merged);
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"b", "d", "e"}));

  cache.Assign(TCollection());
  EXPECT_TRUE(raw.Links(QStringLiteral("u")).isEmpty());
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), 5);
  EXPECT_EQ(db->TransactionDepth(), 0);
}

// Depth counts open levels. The inner level's rollback discards only "inner". The third level
// commits "kept" into the still-open outer level, and the outer commit writes both. A commit with
// nothing open is only logged.
TEST_F(LocalCacheTest, NestedTransactionsRollBackOnlyTheirOwnLevel) {
  auto db = OpenModule();
  db->SetUserName(QStringLiteral("u"));
  db->BeginTransaction();
  db->AddResource(CacheRecordOf(*MakeRes(QStringLiteral("outer"))));
  db->BeginTransaction();
  db->AddResource(CacheRecordOf(*MakeRes(QStringLiteral("inner"))));
  db->RollbackTransaction();
  db->BeginTransaction();
  db->AddResource(CacheRecordOf(*MakeRes(QStringLiteral("kept"))));
  db->CommitTransaction();
  // The inner commit only closes its own level; the outer transaction is still open at depth 1.
  EXPECT_EQ(db->TransactionDepth(), 1);
  db->CommitTransaction();
  EXPECT_EQ(db->TransactionDepth(), 0);
  db->CommitTransaction();  // nothing open: logged, harmless
  EXPECT_EQ(TRawDb(FFile).Links(QStringLiteral("u")), (QStringList{"kept", "outer"}));
}

// A statement that fails inside a batch: the database keeps the last
// completed batch, the collection goes back to it, and the next batch works.
TEST_F(LocalCacheTest, FailedWriteRollsTheBatchBackAndTheNextBatchWorks) {
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("u"));
  TCollection first;
  for (const char* id : {"a", "b"}) first.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  cache.Assign(first);

  TRawDb raw(FFile);
  // The trigger is added through a second connection. RAISE(ABORT) makes the insert of "boom" fail
  // with that message, which then shows up in LastError.
  raw.Exec(
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON resourceinfo WHEN NEW.id='boom' "
      "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");

  TCollection second;
  for (const char* id : {"b", "c", "boom", "d"})
    second.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  // The failure lands in the middle of the batch, after b and c were handled. The whole batch is
  // undone: the file keeps a,b, and the collection goes back to a,b as well.
  cache.Assign(second);
  EXPECT_TRUE(cache.LastError().contains(QStringLiteral("injected failure")));
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"a", "b"}));
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), 2);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_TRUE(cache.Has(QStringLiteral("a")));
  EXPECT_FALSE(cache.Has(QStringLiteral("c")));
  EXPECT_EQ(db->TransactionDepth(), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("TDBResources.Assign")));

  // Merge runs into the same trigger and is undone the same way, leaving file and collection at
  // a,b.
  cache.Merge(second);  // the same failure through Merge
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"a", "b"}));
  EXPECT_EQ(cache.Count(), 2);

  raw.Exec("DROP TRIGGER refuse_boom");
  cache.Assign(second);
  EXPECT_TRUE(cache.LastError().isEmpty());
  // Links come back sorted by id, which is why "boom" sits between "b" and "c".
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"b", "boom", "c", "d"}));
  EXPECT_EQ(cache.Count(), 4);
}

// The trigger fails the link insert, and the row inserted just before it is undone with it. The
// failed id is also dropped from the collection. The next Assign therefore sees x as new and
// writes both row and link.
TEST_F(LocalCacheTest, FailedSingleAddIsForgottenSoTheNextBatchWritesIt) {
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("u"));
  TRawDb raw(FFile);
  raw.Exec(
      "CREATE TRIGGER refuse_link BEFORE INSERT ON user_resource WHEN NEW.resource_id='x' "
      "BEGIN SELECT RAISE(ABORT, 'no link'); END");
  cache.Add(QStringLiteral("x"), MakeRes(QStringLiteral("x")));
  EXPECT_FALSE(cache.Has(QStringLiteral("x")));
  // The row and its link go together: neither was written.
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), 0);
  raw.Exec("DROP TRIGGER refuse_link");

  TCollection list;
  list.Add(QStringLiteral("x"), MakeRes(QStringLiteral("x")));
  cache.Assign(list);
  EXPECT_EQ(raw.Links(QStringLiteral("u")), QStringList{QStringLiteral("x")});
}

// Destroying the collection does not remove links: the link written by the Add is still in the
// file afterwards.
TEST_F(LocalCacheTest, DestroyingTheCollectionWritesNothing) {
  auto db = OpenModule();
  {
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("u"));
    cache.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));
  }
  EXPECT_EQ(TRawDb(FFile).Links(QStringLiteral("u")), QStringList{QStringLiteral("a")});
}

// A column dropped by hand (or by another program) must not crash every
// start: the file no longer has the shape this build writes.
TEST_F(LocalCacheTest, AFileLackingAColumnIsSetAsideAndRebuilt) {
  {
    // The first module writes a record through the full schema, so the column dropped below had
    // data in it.
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("u"));
    cache.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));
  }
  TRawDb(FFile).Exec("alter table resourceinfo drop column LocalPic");
  TDataModule2 db;
  // The file no longer matches the schema, so it is set aside at init and replaced by a new file.
  // The log names the table and the missing column.
  EXPECT_TRUE(db.init(FFile));
  EXPECT_FALSE(db.SetAsideFileName().isEmpty());
  EXPECT_TRUE(log.Contains(QStringLiteral("table resourceinfo has no column LocalPic")));
  TDBResources cache(db);
  cache.SetUserName(QStringLiteral("u"));
  EXPECT_EQ(cache.Count(), 0);
  cache.Add(QStringLiteral("b"), MakeRes(QStringLiteral("b")));
  EXPECT_TRUE(cache.LastError().isEmpty());
  EXPECT_EQ(TRawDb(FFile).Links(QStringLiteral("u")), QStringList{QStringLiteral("b")});
}

// Here the column disappears while the module is open. Statements that name it fail when prepared.
// Each Assign then leaves the collection empty, no rows, no error spread, and no transaction left
// open, even when repeated.
TEST_F(LocalCacheTest, AStatementThatFailsToPrepareRollsItsBatchBackCleanly) {
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("u"));
  TRawDb raw(FFile);
  raw.Exec("alter table resourceinfo drop column LocalPic");
  TCollection list;
  for (const char* id : {"a", "b"}) list.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  cache.Assign(list);
  EXPECT_TRUE(cache.LastError().contains(QStringLiteral("LocalPic"))) << cache.LastError().toStdString();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(db->TransactionDepth(), 0);
  cache.Assign(list);  // the same failure again, still clean
  EXPECT_EQ(db->TransactionDepth(), 0);
  EXPECT_EQ(raw.Count("select count(*) from resourceinfo"), 0);
}

// Only paths inside the poster folder survive a reload. A path outside it, a relative path, a path
// climbing out with "..", and the folder itself are each cleared, and a log line is written. Each
// case uses its own id as both user and record, so cases do not share rows.
TEST_F(LocalCacheTest, APosterPathOutsideThePosterFolderIsIgnored) {
  const struct {
    const char* name;
    QString path;
    bool kept;
  } cases[] = {
      {"inside", GetPosterDir() + QStringLiteral("p.jpg"), true},
      {"absolute outside", FDir + QStringLiteral("/victim.txt"), false},
      {"relative", QStringLiteral("../../x"), false},
      {"climbing out", GetPosterDir() + QStringLiteral("../config.ini"), false},
      {"the folder itself", GetPosterDir(), false},
  };
  for (const auto& c : cases) {
    // Cleared per case so the log check below sees only this case's messages.
    log.Clear();
    const QString id = QString::fromLatin1(c.name);
    {
      auto db = OpenModule();
      TDBResources cache(*db);
      cache.SetUserName(id);
      auto r = MakeRes(id);
      r->FstrLocalPic = c.path;
      cache.Add(id, r);
    }
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(id);
    const auto back = std::dynamic_pointer_cast<IResourceInfo>(cache.Get(id));
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->GetPosterFile(), c.kept ? c.path : QString()) << c.name;
    EXPECT_EQ(log.Contains(QStringLiteral("lies outside the poster folder")), !c.kept) << c.name;
  }
}

// Another program holding the file is no damage: the file is left exactly
// as it is, the run keeps its cache in memory, and the next start finds
// the list again.
TEST_F(LocalCacheTest, ALockedFileIsWaitedForThenLeftAlone) {
  // Scales the module's waits by 0.01 for this scope, so waiting out the lock stays short.
  const test::ScopedDelayScale quick(0.01);
  {
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("u"));
    cache.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));
  }
  // As a file written by an older client is (or another program leaves it):
  // with a rollback journal, whose exclusive lock keeps readers out too.
  TRawDb(FFile).Exec("PRAGMA journal_mode=DELETE");
  // The file's bytes before the lock, compared at the end to prove that nothing in it changed.
  const QByteArray before = [&] {
    QFile f(FFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  {
    TRawDb holder(FFile);
    // The exclusive transaction keeps the module from reading the file at all until the COMMIT
    // below.
    holder.Exec("BEGIN EXCLUSIVE");
    TDataModule2 db;
    // Init fails after waiting, but the module stays open in memory. Nothing is set aside, since a
    // locked file is not treated as damaged.
    EXPECT_FALSE(db.init(FFile));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.SetAsideFileName().isEmpty());
    EXPECT_TRUE(log.Contains(QStringLiteral("stays locked by another program")));
    TDBResources cache(db);
    cache.SetUserName(QStringLiteral("u"));
    cache.Add(QStringLiteral("m"), MakeRes(QStringLiteral("m")));
    EXPECT_TRUE(cache.LastError().isEmpty());
    holder.Exec("COMMIT");
  }
  QFile f(FFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // Besides the cache itself the folder holds nothing: no set-aside copy and no journal.
  EXPECT_EQ(QDir(FDir).entryList(QDir::Files), QStringList{QStringLiteral("cache.db")});
  auto db = OpenModule();
  // The reopened file holds only "a": "m" was written only to the in-memory database.
  EXPECT_EQ(TRawDb(FFile).Links(QStringLiteral("u")), QStringList{QStringLiteral("a")});
}

// With write-ahead logging a writer elsewhere keeps only writers out: the
// list loads, a write waits and then fails cleanly, and the next one works.
TEST_F(LocalCacheTest, AWriterElsewhereDelaysWritesThatThenFailCleanly) {
  const test::ScopedDelayScale quick(0.01);
  {
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("u"));
    cache.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));
  }
  TRawDb holder(FFile);
  holder.Exec("BEGIN IMMEDIATE");
  auto db = OpenModule();
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("u"));
  EXPECT_EQ(cache.Count(), 1);
  cache.Add(QStringLiteral("m"), MakeRes(QStringLiteral("m")));
  EXPECT_FALSE(cache.LastError().isEmpty());
  EXPECT_FALSE(cache.Has(QStringLiteral("m")));
  holder.Exec("COMMIT");
  cache.Add(QStringLiteral("m"), MakeRes(QStringLiteral("m")));
  EXPECT_TRUE(cache.LastError().isEmpty()) << cache.LastError().toStdString();
  EXPECT_EQ(TRawDb(FFile).Links(QStringLiteral("u")), (QStringList{"a", "m"}));
}

// Files of today's client (a rollback journal, links without the index,
// even twice) open with their content, gain the index and are written as
// before.
// A new file is made with 16 kB pages; a file of smaller pages (as earlier
// clients made it) keeps them, and its list.
TEST_F(LocalCacheTest, NewFilesGetBigPagesAndAFileOfSmallPagesKeepsThemAndItsList) {
  {
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("u"));
    cache.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));
  }
  {
    TRawDb raw(FFile);
    // A file created by the module uses 16384-byte pages.
    EXPECT_EQ(raw.Count("PRAGMA page_size"), 16384);
    raw.Exec("PRAGMA journal_mode=DELETE");
    // SQLite can change the page size of a WAL file only after leaving WAL mode, hence the
    // journal_mode change above; the VACUUM then rewrites the file with the new size.
    raw.Exec("PRAGMA page_size=4096");
    raw.Exec("VACUUM");
    ASSERT_EQ(raw.Count("PRAGMA page_size"), 4096);
  }
  auto db = OpenModule();
  EXPECT_TRUE(db->SetAsideFileName().isEmpty());
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("u"));
  EXPECT_TRUE(cache.Has(QStringLiteral("a")));
  TRawDb raw(FFile);
  // Reopening keeps the smaller pages instead of rebuilding the file, and the list is kept too.
  EXPECT_EQ(raw.Count("PRAGMA page_size"), 4096);
}

TEST_F(LocalCacheTest, AFileOfTheEarlierFormatKeepsItsListAndGainsTheIndex) {
  {
    auto db = OpenModule();
    TDBResources cache(*db);
    cache.SetUserName(QStringLiteral("u"));
    cache.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));
  }
  {
    // Makes the file look like the earlier format: a rollback journal, no link index, one link
    // written twice, and a link to an id with no row.
    TRawDb raw(FFile);
    raw.Exec("PRAGMA journal_mode=DELETE");
    raw.Exec("DROP INDEX user_resource_link");
    raw.Exec("INSERT INTO user_resource (resource_id, user_id) VALUES ('a', 'u')");
    raw.Exec("INSERT INTO user_resource (resource_id, user_id) VALUES ('b', 'u')");
    EXPECT_EQ(raw.Count("select count(*) from user_resource"), 3);
  }
  // The file opens without being set aside, its duplicate link is merged, the index is recreated,
  // and the journal mode is switched to wal.
  auto db = OpenModule();
  EXPECT_TRUE(db->SetAsideFileName().isEmpty());
  TRawDb raw(FFile);
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"a", "b"})) << "the twice-written link once";
  EXPECT_EQ(raw.Count("select count(*) from sqlite_master where type='index' and name='user_resource_link'"),
            1);
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), QStringLiteral("wal"));
  TDBResources cache(*db);
  cache.SetUserName(QStringLiteral("u"));
  cache.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));  // linked already: no second link
  // Adding a, which is already linked, adds no link, so the count stays at the two left after
  // merging.
  EXPECT_EQ(raw.Count("select count(*) from user_resource"), 2);
}

// The window's cache writes on a thread of its own: a batch returns at once,
// even while another program holds the file, and lands when it can.
TEST_F(LocalCacheTest, BackgroundWritesLandInOrderWithoutHoldingUpTheCaller) {
  auto db = OpenModule();
  TCollection first, second;
  for (const char* id : {"a", "b"}) first.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  for (const char* id : {"b", "c", "d"})
    second.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  TRawDb raw(FFile);
  {
    TDBResources cache(*db, TCacheWriting::Background);
    ASSERT_NE(cache.Writer(), nullptr);
    cache.SetUserName(QStringLiteral("u"));
    // Makes the queued writes wait; the two Assign calls below must still return without waiting
    // for the lock.
    raw.Exec("BEGIN IMMEDIATE");  // another writer, for a moment
    cache.Assign(first);
    cache.Assign(second);
    EXPECT_EQ(cache.Count(), 3) << "the collection changed at once";
    raw.Exec("COMMIT");
    cache.Flush();
    EXPECT_TRUE(cache.LastError().isEmpty()) << cache.LastError().toStdString();
    EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"b", "c", "d"}));
    cache.Remove(QStringLiteral("c"));
    // After the Remove the list is b,d; this Assign turns it into a,b. Both are still queued when
    // the collection is destroyed, and the final check shows both reached the file.
    cache.Assign(first);  // queued, and written before the collection goes
  }
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"a", "b"}));
}

// A big batch returns once it is in the log; the writer copies the log into
// the file afterwards, so the file itself holds the list without a close.
TEST_F(LocalCacheTest, ABigBackgroundBatchIsCopiedIntoTheFileAfterItsCommit) {
  auto db = OpenModule();
  const qint64 empty = QFileInfo(FFile).size();
  TCollection list;
  for (int i = 0; i < 3000; ++i) {
    auto r = MakeRes(QStringLiteral("r%1").arg(i));
    r->FstrSummary = QString(400, QChar(0x5267));  // 1.2 kB each: far more than the log's threshold
    list.Add(r->FdwResID, r);
  }
  {
    TDBResources cache(*db, TCacheWriting::Background);
    cache.SetUserName(QStringLiteral("u"));
    cache.Assign(list);
    cache.Flush();
    EXPECT_TRUE(cache.LastError().isEmpty()) << cache.LastError().toStdString();
  }  // the writer ends after its copy
  // The main file must have grown by more than the summaries' 3,600,000 bytes, so the data has
  // been copied out of the write-ahead log.
  EXPECT_GT(QFileInfo(FFile).size(), empty + 3000 * 1200) << "the list is in the file, not only in the log";
  TRawDb raw(FFile);
  EXPECT_EQ(raw.Count("select count(*) from user_resource where user_id='u'"), 3000);
  // The copied file must also pass SQLite's own consistency check.
  EXPECT_EQ(raw.Text("PRAGMA integrity_check"), QStringLiteral("ok"));
}

// A background batch that fails is undone in the file. The collection is set back to what the file
// holds before the next call, and a later batch writes normally.
TEST_F(LocalCacheTest, ABackgroundWriteThatFailsIsTakenInBeforeTheNextBatch) {
  auto db = OpenModule();
  TDBResources cache(*db, TCacheWriting::Background);
  cache.SetUserName(QStringLiteral("u"));
  TCollection first, second;
  for (const char* id : {"a", "b"}) first.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  for (const char* id : {"b", "c", "boom", "d"})
    second.Add(QString::fromLatin1(id), MakeRes(QString::fromLatin1(id)));
  cache.Assign(first);
  cache.Flush();
  TRawDb raw(FFile);
  raw.Exec(
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON resourceinfo WHEN NEW.id='boom' "
      "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
  cache.Assign(second);
  cache.Flush();
  EXPECT_TRUE(cache.LastError().contains(QStringLiteral("injected failure")));
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"a", "b"}));
  EXPECT_EQ(test::Ids(cache), (QStringList{"a", "b"})) << "the collection holds what the file holds";
  raw.Exec("DROP TRIGGER refuse_boom");
  cache.Assign(second);
  cache.Flush();
  EXPECT_TRUE(cache.LastError().isEmpty());
  EXPECT_EQ(raw.Links(QStringLiteral("u")), (QStringList{"b", "boom", "c", "d"}));
}

TEST_F(LocalCacheTest, ClosedModuleFailsCleanly) {
  // Init is never called; every read returns nothing and every write reports an error instead of
  // crashing.
  TDataModule2 db;  // never opened
  TDBResources cache(db);
  cache.SetUserName(QStringLiteral("u"));
  EXPECT_EQ(cache.Count(), 0);
  TCollection list;
  list.Add(QStringLiteral("a"), MakeRes(QStringLiteral("a")));
  cache.Assign(list);
  EXPECT_FALSE(cache.LastError().isEmpty());
  EXPECT_EQ(cache.Count(), 0);
}

}  // namespace
}  // namespace zefo
