#pragma once
// The local cache "cache.db": one SQLite connection for the whole process,
// its schema and version check, and the statements that keep a user's
// follow list on disk. Every value reaches SQL as a bound parameter, never
// spliced into the statement text.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace zefo {

// What the cache keeps of a resource record, as UTF-8: taken on the thread
// that owns the record (CacheRecordOf, beside the records), written on any.
struct TCacheRecord {
  QByteArray id;
  int category = 0;
  QByteArray name, region, genre;
  int totalEpisode = 0, currentEpisode = 0;
  QByteArray updateTime, poster, summary, status, year, posterFile;
};

struct TStatementFinalize {
  void operator()(sqlite3_stmt* statement) const;
};

// Positional values for the "?" placeholders of one statement. A null
// QVariant binds SQL NULL.
using TSqlParams = std::vector<QVariant>;

class TDataModule2 {
 public:
  // The file version this build writes and accepts.
  static constexpr const char* kCacheVersion = "1.1";
  static constexpr int kTableCount = 6;

  // The first module created becomes the process-wide instance until it
  // is destroyed.
  TDataModule2();
  ~TDataModule2();
  TDataModule2(const TDataModule2&) = delete;
  TDataModule2& operator=(const TDataModule2&) = delete;

  static TDataModule2* Instance();

  // Opens (creating when missing) and checks the database. A file of
  // another version is rebuilt; a file that is not a database, is corrupt or
  // lacks columns this build uses is renamed aside and a fresh one built in
  // its place. A file another program keeps locked is waited for, then left
  // untouched. False when no file could be used; the module then keeps an
  // in-memory database so the client still runs.
  bool init(const QString& fileName);
  bool IsOpen() const { return static_cast<bool>(con1); }
  QString FileName() const { return FFileName; }
  // Where the last unusable file was moved to; empty when none was.
  QString SetAsideFileName() const { return FSetAside; }

  // Nested transactions: each level is a savepoint; the outermost release
  // commits. RollbackTransaction undoes the innermost level's writes.
  void BeginTransaction();
  void CommitTransaction();
  void RollbackTransaction();
  int TransactionDepth() const { return m_transaction; }

  // Runs a query on the one reading statement and returns it, positioned
  // before the first row (read with executeStep). It stays valid until the
  // next ExecuteSql or the next outermost BeginTransaction.
  SQLite::Statement& ExecuteSql(const QString& sql, const TSqlParams& params = {});
  // Runs a statement that returns no rows.
  void ExecuteSqlDirect(const QString& sql, const TSqlParams& params = {});

  QStringList TableNames();

  // The rows of `resourceinfo` linked to the current user.
  SQLite::Statement& GetResources();
  // The current user's writes.
  void AddResource(const TCacheRecord& record);
  void RemoveResource(const QString& id);
  // The same for a given user: the row (written or overwritten) and the
  // link; the row when it exists; the link.
  void AddResource(const TCacheRecord& record, const QByteArray& user);
  void UpdateResource(const TCacheRecord& record);
  void RemoveResource(const QByteArray& id, const QByteArray& user);

  QString UserName() const { return m_userName; }

  // The log is copied into the file by whoever calls Checkpoint (the cache
  // writer, once its queue is empty) instead of by the commit that fills
  // it: a big commit then returns as soon as it is in the log.
  void DeferCheckpoints();
  // Copies the log into the file when it has grown past SQLite's usual
  // threshold (4 MB); without waiting for readers. Outside a transaction
  // only.
  void Checkpoint();

  // Held by whoever uses the connection from another thread (the cache
  // writer) and by the window's reads while that thread exists.
  std::recursive_mutex& Mutex() { return FMutex; }
  void SetUserName(const QString& name) { m_userName = name; }

 private:
  SQLite::Database& Connection();
  SQLite::Statement& Prepared(const QString& sql);
  void CloseQuery();
  enum class TFileCheck { Ready, Locked, Unusable };
  TFileCheck OpenAndCheck(const QString& fileName, QString& fault);
  void Open(const QString& fileName);
  void Close();
  bool VersionMatches(const QStringList& tables);
  bool ColumnsMatch();
  bool IntegrityOk();
  void CreateSchema();
  QString SetAside(const QString& fileName);
  enum class TFixed { Upsert, Update, Link, Unlink, Count };
  sqlite3_stmt* Fixed(TFixed which);
  void Run(sqlite3_stmt* statement);
  static void BindRecord(sqlite3_stmt* statement, const TCacheRecord& record);
  void EnsureLinkIndex();
  void InstallLogHook();
  static int LogHook(void* self, sqlite3* db, const char* name, int pages);

  std::unique_ptr<SQLite::Database> con1;
  // Prepared statements by text; sqlqry1 is the one currently reading.
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> FPrepared;
  SQLite::Statement* sqlqry1 = nullptr;
  std::array<std::unique_ptr<sqlite3_stmt, TStatementFinalize>, static_cast<size_t>(TFixed::Count)> FFixed;
  // Depth of the open savepoints; 0 when no transaction is open.
  int m_transaction = 0;
  bool FDeferCheckpoints = false;
  int FLogPages = 0;  // in the log after the last commit, when checkpoints are deferred
  int FPageSize = 4096;
  QString m_userName;
  QString FFileName;
  QString FSetAside;
  std::recursive_mutex FMutex;
};

}  // namespace zefo
