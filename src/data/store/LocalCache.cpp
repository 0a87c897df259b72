#include "data/store/LocalCache.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <iterator>
#include <stdexcept>

#include "shell/CommonLog.h"
#include "shell/Delays.h"

namespace zefo {
namespace {

TDataModule2* g_instance = nullptr;

int PrimaryErrorCode(const std::exception& e) {
  const auto* sql = dynamic_cast<const SQLite::Exception*>(&e);
  return sql ? (sql->getErrorCode() & 0xff) : -1;
}

// Another connection holds the file.
bool IsLockError(const std::exception& e) {
  const int code = PrimaryErrorCode(e);
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// The file's bytes are not a usable database.
bool IsDamageError(const std::exception& e) {
  const int code = PrimaryErrorCode(e);
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_IOERR || code == SQLITE_CANTOPEN;
}

struct TColumnDef {
  const char* name;
  const char* type;  // declared type with NOT NULL / DEFAULT NULL as the file format has it
};

// The shared file format: names, order and declared types must not change,
// or other installations would rebuild (and so empty) the cache.
const TColumnDef kCategoryColumns[] = {
    {"id", "int(11) NOT NULL"},
    {"description", "varchar(255) DEFAULT NULL"},
    {"name", "varchar(255) DEFAULT NULL"},
};

const TColumnDef kResourceColumns[] = {
    {"id", "varchar(64) NOT NULL"},
    {"actorlist", "varchar(255) DEFAULT NULL"},
    {"aliaslist", "varchar(255) DEFAULT NULL"},
    {"bianjulist", "varchar(255) DEFAULT NULL"},
    {"compere", "varchar(255) DEFAULT NULL"},
    {"currentepisode", "int(11) DEFAULT NULL"},
    {"directorlist", "varchar(255) DEFAULT NULL"},
    {"duration", "int(11) DEFAULT NULL"},
    {"firstdate", "datetime DEFAULT NULL"},
    {"foreignname", "varchar(255) DEFAULT NULL"},
    {"is_important", "tinyint(1) DEFAULT NULL"},
    {"language", "varchar(255) DEFAULT NULL"},
    {"last_updated", "datetime DEFAULT NULL"},
    {"madeinlist", "varchar(255) DEFAULT NULL"},
    {"placard", "varchar(255) DEFAULT NULL"},
    {"playstype", "varchar(255) DEFAULT NULL"},
    {"rating", "float DEFAULT NULL"},
    {"resname", "varchar(255) DEFAULT NULL"},
    {"resourceUrl", "varchar(255) DEFAULT NULL"},
    {"seriesname", "varchar(255) DEFAULT NULL"},
    {"status", "varchar(255) DEFAULT NULL"},
    {"summary", "text"},
    {"totalepisode", "int(11) DEFAULT NULL"},
    {"totalseason", "int(11) DEFAULT NULL"},
    {"tv", "varchar(255) DEFAULT NULL"},
    {"updatelaw", "varchar(255) DEFAULT NULL"},
    {"year", "int(11) DEFAULT NULL"},
    {"category", "int(11) DEFAULT NULL"},
    {"is_recommend", "int(11) DEFAULT NULL"},
    {"resname_pinyin", "varchar(255) DEFAULT NULL"},
    {"douban", "varchar(255) DEFAULT NULL"},
    {"resource_status", "varchar(255) DEFAULT NULL"},
    {"current_min_episode", "int(11) DEFAULT NULL"},
    {"LocalPic", "varchar(255) DEFAULT NULL"},
};

const TColumnDef kPlaysResourceColumns[] = {
    {"id", "varchar(64) NOT NULL"},
    {"episode", "int(11) DEFAULT NULL"},
    {"seasonname", "varchar(255) DEFAULT NULL"},
    {"sourceofsite", "varchar(255) DEFAULT NULL"},
    {"sourceurl", "varchar(255) DEFAULT NULL"},
    {"resource_id", "varchar(64) DEFAULT NULL"},
    {"title", "varchar(255) DEFAULT NULL"},
    {"player", "varchar(2083) DEFAULT NULL"},
    {"min_episode", "int(11) DEFAULT NULL"},
    {"duration", "int(11) DEFAULT NULL"},
};

const TColumnDef kUserResourceColumns[] = {
    {"resource_id", "varchar(64) DEFAULT NULL"},
    {"user_id", "varchar(64) DEFAULT NULL"},
};

const TColumnDef kUserHistoryColumns[] = {
    {"episodes_id", "varchar(64) NOT NULL"},
    {"resource_id", "varchar(64) DEFAULT NULL"},
};

template <size_t N>
QString CreateTableSql(const char* table, const TColumnDef (&columns)[N], bool primaryKeyId) {
  QStringList defs;
  for (const TColumnDef& c : columns)
    defs << QStringLiteral("`%1` %2").arg(QLatin1String(c.name), QLatin1String(c.type));
  if (primaryKeyId) defs << QStringLiteral("PRIMARY KEY (`id`)");
  return QStringLiteral("CREATE TABLE `%1` (%2)").arg(QLatin1String(table), defs.join(QLatin1Char(',')));
}

// The thirteen columns a resource record fills, in the order they are bound
// (?1 ... ?13), and the statements that write them: prepared once per
// connection, every value bound as it stands (texts as UTF-8, not copied).
#define ZEFO_RECORD_COLUMNS                                                                            \
  "`id`,`category`,`resname`,`madeinlist`,`playstype`,`totalepisode`,`currentepisode`,`last_updated`," \
  "`placard`,`summary`,`status`,`year`,`LocalPic`"
constexpr const char* kUpsertResource =
    "INSERT INTO `resourceinfo` (" ZEFO_RECORD_COLUMNS
    ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13) "
    "ON CONFLICT(`id`) DO UPDATE SET `category`=?2,`resname`=?3,`madeinlist`=?4,`playstype`=?5,"
    "`totalepisode`=?6,`currentepisode`=?7,`last_updated`=?8,`placard`=?9,`summary`=?10,`status`=?11,"
    "`year`=?12,`LocalPic`=?13";
constexpr const char* kUpdateResource =
    "UPDATE `resourceinfo` SET `category`=?2,`resname`=?3,`madeinlist`=?4,`playstype`=?5,`totalepisode`=?6,"
    "`currentepisode`=?7,`last_updated`=?8,`placard`=?9,`summary`=?10,`status`=?11,`year`=?12,"
    "`LocalPic`=?13 WHERE `id`=?1";
constexpr const char* kLinkResource =
    "INSERT OR IGNORE INTO `user_resource` (`resource_id`,`user_id`) VALUES (?1,?2)";
constexpr const char* kUnlinkResource = "delete from user_resource where resource_id=?1 AND user_id=?2";
#undef ZEFO_RECORD_COLUMNS

// A user links a resource once: the index makes the link check a look-up
// and lets a link be written with INSERT OR IGNORE. An index is no table,
// so the file's version check does not change.
constexpr const char* kLinkIndex = "user_resource_link";

void Bind(SQLite::Statement& st, const TSqlParams& params) {
  int index = 1;
  for (const QVariant& v : params) {
    if (v.isNull()) {
      st.bind(index);
    } else {
      switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
          st.bind(index, static_cast<int64_t>(v.toLongLong()));
          break;
        case QMetaType::Double:
          st.bind(index, v.toDouble());
          break;
        default:
          st.bind(index, v.toString().toStdString());
          break;
      }
    }
    ++index;
  }
}

std::string NativePath(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

QString QuoteIdentifier(const QString& name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool CreateEmptyFile(const QString& fileName) {
  QFile f(fileName);
  return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || QFileInfo::exists(fileName);
}

}  // namespace

TDataModule2::TDataModule2() {
  if (!g_instance) g_instance = this;
}

TDataModule2::~TDataModule2() {
  Close();
  if (g_instance == this) g_instance = nullptr;
}

TDataModule2* TDataModule2::Instance() { return g_instance; }

bool TDataModule2::init(const QString& fileName) {
  Close();
  FFileName = fileName;
  FSetAside.clear();
  // The connection opens only existing files.
  if (!QFileInfo::exists(fileName) && !CreateEmptyFile(fileName))
    LogError(QStringLiteral("TDataModule2.init: cannot create %1").arg(fileName));

  // Another program holding the file (a database browser, a backup) is not
  // damage: wait for it a little, then leave the file alone for this run.
  constexpr int kAttempts = 2;
  QString fault;
  TFileCheck check = TFileCheck::Locked;
  for (int attempt = 1; attempt <= kAttempts && check == TFileCheck::Locked; ++attempt) {
    check = OpenAndCheck(fileName, fault);
    if (check == TFileCheck::Ready) return true;
    Close();
    if (check == TFileCheck::Locked)
      LogMedium(QStringLiteral("TDataModule2.init: %1 is locked (attempt %2 of %3)")
                    .arg(fileName)
                    .arg(attempt)
                    .arg(kAttempts));
  }

  if (check == TFileCheck::Unusable) {
    // Not a database, damaged, or of a shape this build cannot use: keep
    // the file for a look later and start over with an empty one.
    FSetAside = SetAside(fileName);
    LogError(QStringLiteral("TDataModule2.init: %1 is unusable (%2); set aside as %3")
                 .arg(fileName, fault, FSetAside.isEmpty() ? QStringLiteral("<rename failed>") : FSetAside));
    if (!FSetAside.isEmpty() && CreateEmptyFile(fileName)) {
      try {
        Open(fileName);
        CreateSchema();
        return true;
      } catch (const std::exception& e) {
        LogError(QStringLiteral("TDataModule2.init: rebuild failed: %1").arg(QString::fromUtf8(e.what())));
      }
    }
    Close();
  } else {
    LogError(QStringLiteral("TDataModule2.init: %1 stays locked by another program; it is left as it is")
                 .arg(fileName));
  }

  LogError(QStringLiteral("TDataModule2.init: no usable cache file, keeping the cache in memory"));
  con1 = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  CreateSchema();
  return false;
}

TDataModule2::TFileCheck TDataModule2::OpenAndCheck(const QString& fileName, QString& fault) {
  auto verdict = [&fault](const std::exception& e) {
    fault = QString::fromUtf8(e.what());
    return IsLockError(e) ? TFileCheck::Locked : TFileCheck::Unusable;
  };
  // Nothing is written before the table list has been read: a file that
  // cannot even be listed is never rebuilt in place.
  QStringList tables;
  try {
    Open(fileName);
    tables = TableNames();
  } catch (const std::exception& e) {
    return verdict(e);
  }
  bool current = false;
  try {
    current = VersionMatches(tables);
  } catch (const std::exception& e) {
    if (IsLockError(e) || IsDamageError(e)) return verdict(e);
    LogMedium(QStringLiteral("TDataModule2.init: version unreadable: %1").arg(QString::fromUtf8(e.what())));
  }
  try {
    if (!current) {
      LogHigh(QStringLiteral("TDataModule2.init: rebuilding the cache schema"));
      CreateSchema();
    } else if (!ColumnsMatch()) {
      fault = QStringLiteral("the tables lack columns of the file format");
      return TFileCheck::Unusable;
    } else {
      EnsureLinkIndex();
    }
    // Damaged pages may hide behind a readable version row or survive the
    // rebuild's drops.
    if (!IntegrityOk()) {
      fault = QStringLiteral("integrity check failed");
      return TFileCheck::Unusable;
    }
  } catch (const std::exception& e) {
    return verdict(e);
  }
  return TFileCheck::Ready;
}

void TDataModule2::Open(const QString& fileName) {
  con1 = std::make_unique<SQLite::Database>(NativePath(fileName), SQLite::OPEN_READWRITE);
  con1->setBusyTimeout(DelayMs(TDelay::CacheBusyWait));
  // A new file gets 16 kB pages: a follow list of thousands is a quarter as
  // many pages to write, each one system call less. The size is the file's
  // own (a file that has pages keeps them), so any file opens as before.
  con1->exec("PRAGMA page_size=16384");
  // Write-ahead logging: a commit is one append and no sync of the file
  // itself (a power cut loses at most the last commits, never the file's
  // consistency), and any SQLite since 3.7 (2010) reads such a file.
  con1->exec("PRAGMA journal_mode=WAL");
  con1->exec("PRAGMA synchronous=NORMAL");
  // Room for the pages of a follow list of thousands in one transaction:
  // with SQLite's 2 MB the pages spill to the log before the commit and are
  // read back from it. Pages are taken only as they are used.
  con1->exec("PRAGMA cache_size=-16384");
  if (FDeferCheckpoints) InstallLogHook();
}

int TDataModule2::LogHook(void* self, sqlite3*, const char*, int pages) {
  static_cast<TDataModule2*>(self)->FLogPages = pages;
  return SQLITE_OK;
}

void TDataModule2::InstallLogHook() {
  // Replaces SQLite's automatic checkpoint, which is itself this hook.
  FLogPages = 0;
  SQLite::Statement size(*con1, "PRAGMA page_size");
  FPageSize = size.executeStep() ? size.getColumn(0).getInt() : 4096;
  sqlite3_wal_hook(con1->getHandle(), &TDataModule2::LogHook, this);
}

void TDataModule2::DeferCheckpoints() {
  const std::lock_guard<std::recursive_mutex> guard(FMutex);
  FDeferCheckpoints = true;
  if (con1) InstallLogHook();
}

void TDataModule2::Checkpoint() {
  // SQLite's own threshold for its automatic checkpoints with its usual
  // 4 kB pages: 1000 pages.
  constexpr qint64 kCheckpointBytes = 1000 * 4096;
  const std::lock_guard<std::recursive_mutex> guard(FMutex);
  if (!con1 || m_transaction > 0 || qint64(FLogPages) * FPageSize < kCheckpointBytes) return;
  // Passive: a reader another program keeps open is not waited for; what
  // it holds is copied by a later run.
  if (sqlite3_wal_checkpoint_v2(con1->getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) ==
      SQLITE_OK)
    FLogPages = 0;
}

void TDataModule2::Close() {
  sqlqry1 = nullptr;
  FPrepared.clear();
  for (auto& statement : FFixed) statement.reset();
  con1.reset();
  m_transaction = 0;
}

QStringList TDataModule2::TableNames() {
  QStringList names;
  SQLite::Statement st(
      Connection(),
      "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  while (st.executeStep()) names << QString::fromUtf8(st.getColumn(0).getText());
  return names;
}

bool TDataModule2::VersionMatches(const QStringList& tables) {
  if (!tables.contains(QStringLiteral("version")) || tables.size() != kTableCount) return false;
  SQLite::Statement& q = ExecuteSql(QStringLiteral("select * from version"));
  if (!q.executeStep()) return false;
  const QString version = QString::fromUtf8(q.getColumn("version").getText());
  CloseQuery();
  return version == QLatin1String(kCacheVersion);
}

bool TDataModule2::ColumnsMatch() {
  const struct {
    const char* table;
    const TColumnDef* columns;
    size_t count;
  } tables[] = {
      {"resourceinfo_category", kCategoryColumns, std::size(kCategoryColumns)},
      {"resourceinfo", kResourceColumns, std::size(kResourceColumns)},
      {"playsresource", kPlaysResourceColumns, std::size(kPlaysResourceColumns)},
      {"user_resource", kUserResourceColumns, std::size(kUserResourceColumns)},
      {"user_history", kUserHistoryColumns, std::size(kUserHistoryColumns)},
  };
  for (const auto& t : tables) {
    QStringList present;
    SQLite::Statement info(Connection(), std::string("PRAGMA table_info(`") + t.table + "`)");
    while (info.executeStep()) present << QString::fromUtf8(info.getColumn("name").getText());
    for (size_t i = 0; i < t.count; ++i)
      if (!present.contains(QLatin1String(t.columns[i].name), Qt::CaseInsensitive)) {
        LogError(QStringLiteral("TDataModule2.init: table %1 has no column %2")
                     .arg(QLatin1String(t.table), QLatin1String(t.columns[i].name)));
        return false;
      }
  }
  return true;
}

bool TDataModule2::IntegrityOk() {
  SQLite::Statement st(Connection(), "PRAGMA quick_check");
  return st.executeStep() && QString::fromUtf8(st.getColumn(0).getText()) == QLatin1String("ok");
}

void TDataModule2::CreateSchema() {
  // Kept statements would pin the tables about to be dropped.
  sqlqry1 = nullptr;
  FPrepared.clear();
  for (auto& statement : FFixed) statement.reset();
  const QStringList tables = TableNames();
  BeginTransaction();
  try {
    for (const QString& t : tables) ExecuteSqlDirect(QStringLiteral("DROP TABLE ") + QuoteIdentifier(t));
    ExecuteSqlDirect(QStringLiteral("CREATE TABLE version(version char)"));
    ExecuteSqlDirect(QStringLiteral("insert into version values(1.1)"));
    ExecuteSqlDirect(CreateTableSql("resourceinfo_category", kCategoryColumns, true));
    const char* const categories[] = {"电视剧", "动画", "综艺", "游戏"};
    for (int i = 0; i < 4; ++i) {
      const QString text = QString::fromUtf8(categories[i]);
      ExecuteSqlDirect(QStringLiteral("INSERT INTO `resourceinfo_category` (`id`,`description`,`name`) "
                                      "VALUES ('%1','%2','%2')")
                           .arg(i + 1)
                           .arg(text));
    }
    ExecuteSqlDirect(CreateTableSql("resourceinfo", kResourceColumns, true));
    ExecuteSqlDirect(CreateTableSql("playsresource", kPlaysResourceColumns, true));
    ExecuteSqlDirect(CreateTableSql("user_resource", kUserResourceColumns, false));
    ExecuteSqlDirect(CreateTableSql("user_history", kUserHistoryColumns, false));
    EnsureLinkIndex();
  } catch (...) {
    RollbackTransaction();
    throw;
  }
  CommitTransaction();
}

QString TDataModule2::SetAside(const QString& fileName) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = fileName + QStringLiteral(".broken-") + stamp;
  for (int n = 1; QFileInfo::exists(target); ++n)
    target = fileName + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
  if (!QFile::rename(fileName, target)) return {};
  // A journal left beside the old file must not be replayed into the new one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const QString side = fileName + QLatin1String(suffix);
    if (QFileInfo::exists(side) && !QFile::rename(side, target + QLatin1String(suffix))) QFile::remove(side);
  }
  return target;
}

void TDataModule2::BeginTransaction() {
  // A query left open would pin its snapshot of the file: with write-ahead
  // logging a write after another program's commit could then never start.
  if (m_transaction == 0) CloseQuery();
  ExecuteSqlDirect(QStringLiteral("SAVEPOINT zefo_tx%1").arg(m_transaction + 1));
  ++m_transaction;
}

void TDataModule2::CommitTransaction() {
  if (m_transaction == 0) {
    LogError(QStringLiteral("TDataModule2.CommitTransaction: no transaction"));
    return;
  }
  // When the release fails the level stays open for a rollback.
  ExecuteSqlDirect(QStringLiteral("RELEASE SAVEPOINT zefo_tx%1").arg(m_transaction));
  --m_transaction;
}

void TDataModule2::RollbackTransaction() {
  if (m_transaction == 0 || !con1) return;
  CloseQuery();
  for (auto& kept : FPrepared) kept.second->tryReset();
  const QString name = QStringLiteral("zefo_tx%1").arg(m_transaction);
  try {
    ExecuteSqlDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    ExecuteSqlDirect(QStringLiteral("RELEASE SAVEPOINT ") + name);
  } catch (const std::exception& e) {
    LogError(QStringLiteral("TDataModule2.RollbackTransaction: %1").arg(QString::fromUtf8(e.what())));
  }
  --m_transaction;
  // Some errors (a full disk, I/O) make SQLite roll back the whole
  // transaction itself; then no level is open any more.
  if (sqlite3_get_autocommit(con1->getHandle())) m_transaction = 0;
}

SQLite::Database& TDataModule2::Connection() {
  if (!con1) throw std::runtime_error("TDataModule2: the cache is not open");
  return *con1;
}

SQLite::Statement& TDataModule2::Prepared(const QString& sql) {
  const std::string text = sql.toStdString();
  const auto kept = FPrepared.find(text);
  if (kept != FPrepared.end()) {
    kept->second->tryReset();
    kept->second->clearBindings();
    return *kept->second;
  }
  // Prepared before it is kept: a statement that fails to prepare (a
  // missing column) leaves nothing behind.
  auto statement = std::make_unique<SQLite::Statement>(Connection(), text);
  return *FPrepared.emplace(text, std::move(statement)).first->second;
}

void TDataModule2::CloseQuery() {
  if (sqlqry1) sqlqry1->tryReset();
  sqlqry1 = nullptr;
}

SQLite::Statement& TDataModule2::ExecuteSql(const QString& sql, const TSqlParams& params) {
  CloseQuery();
  SQLite::Statement& q = Prepared(sql);
  Bind(q, params);
  sqlqry1 = &q;
  return q;
}

void TDataModule2::ExecuteSqlDirect(const QString& sql, const TSqlParams& params) {
  // Statements are prepared once per text and kept; writing a list of a
  // thousand resources runs the same few texts thousands of times.
  SQLite::Statement& st = Prepared(sql);
  Bind(st, params);
  st.exec();
  st.tryReset();
}

SQLite::Statement& TDataModule2::GetResources() {
  return ExecuteSql(QStringLiteral("select * from resourceinfo where id in "
                                   "(select resource_id from user_resource where user_id=?)"),
                    {m_userName});
}

void TStatementFinalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

sqlite3_stmt* TDataModule2::Fixed(TFixed which) {
  static const char* const kTexts[] = {kUpsertResource, kUpdateResource, kLinkResource, kUnlinkResource};
  std::unique_ptr<sqlite3_stmt, TStatementFinalize>& slot = FFixed[static_cast<size_t>(which)];
  if (!slot) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(Connection().getHandle(), kTexts[static_cast<size_t>(which)], -1,
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(statement);
      throw SQLite::Exception(Connection().getHandle(), rc);
    }
    slot.reset(statement);
  }
  return slot.get();
}

void TDataModule2::Run(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (rc != SQLITE_DONE) throw SQLite::Exception(Connection().getHandle(), rc);
}

void TDataModule2::BindRecord(sqlite3_stmt* statement, const TCacheRecord& r) {
  const auto text = [statement](int index, const QByteArray& value) {
    sqlite3_bind_text(statement, index, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
  };
  text(1, r.id);
  sqlite3_bind_int(statement, 2, r.category);
  text(3, r.name);
  text(4, r.region);
  text(5, r.genre);
  sqlite3_bind_int(statement, 6, r.totalEpisode);
  sqlite3_bind_int(statement, 7, r.currentEpisode);
  text(8, r.updateTime);
  text(9, r.poster);
  text(10, r.summary);
  text(11, r.status);
  text(12, r.year);
  text(13, r.posterFile);
}

void TDataModule2::AddResource(const TCacheRecord& record, const QByteArray& user) {
  sqlite3_stmt* upsert = Fixed(TFixed::Upsert);
  BindRecord(upsert, record);
  Run(upsert);
  sqlite3_stmt* link = Fixed(TFixed::Link);
  sqlite3_bind_text(link, 1, record.id.constData(), static_cast<int>(record.id.size()), SQLITE_STATIC);
  sqlite3_bind_text(link, 2, user.constData(), static_cast<int>(user.size()), SQLITE_STATIC);
  Run(link);
}

void TDataModule2::UpdateResource(const TCacheRecord& record) {
  sqlite3_stmt* update = Fixed(TFixed::Update);
  BindRecord(update, record);
  Run(update);
}

void TDataModule2::RemoveResource(const QByteArray& id, const QByteArray& user) {
  sqlite3_stmt* unlink = Fixed(TFixed::Unlink);
  sqlite3_bind_text(unlink, 1, id.constData(), static_cast<int>(id.size()), SQLITE_STATIC);
  sqlite3_bind_text(unlink, 2, user.constData(), static_cast<int>(user.size()), SQLITE_STATIC);
  Run(unlink);
}

void TDataModule2::AddResource(const TCacheRecord& record) { AddResource(record, m_userName.toUtf8()); }

void TDataModule2::RemoveResource(const QString& id) { RemoveResource(id.toUtf8(), m_userName.toUtf8()); }

void TDataModule2::EnsureLinkIndex() {
  SQLite::Statement exists(Connection(), "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?");
  exists.bind(1, kLinkIndex);
  if (exists.executeStep()) return;
  // Links written twice by an older client go before the index forbids it.
  Connection().exec(
      "DELETE FROM user_resource WHERE rowid NOT IN "
      "(SELECT MIN(rowid) FROM user_resource GROUP BY user_id, resource_id)");
  Connection().exec(std::string("CREATE UNIQUE INDEX IF NOT EXISTS ") + kLinkIndex +
                    " ON user_resource(user_id, resource_id)");
}

}  // namespace zefo
