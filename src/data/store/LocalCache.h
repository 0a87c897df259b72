#pragma once
// The local cache "cache.db": one SQLite connection for the whole process,
// its schema and version check, and the statements that keep a user's
// follow list on disk. Every value reaches SQL as a bound parameter, never
// spliced into the statement text.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace zefo {

class IResourceInfo;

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
  // next ExecuteSql.
  SQLite::Statement& ExecuteSql(const QString& sql, const TSqlParams& params = {});
  // Runs a statement that returns no rows.
  void ExecuteSqlDirect(const QString& sql, const TSqlParams& params = {});

  QStringList TableNames();

  // The rows of `resourceinfo` linked to the current user.
  SQLite::Statement& GetResources();
  void AddResource(const IResourceInfo& res);
  void UpdateResource(const IResourceInfo& res);
  void RemoveResource(const QString& id);

  QString UserName() const { return m_userName; }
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
  bool HasResourceRow(const QString& id);
  void WriteResourceColumns(const IResourceInfo& res, bool insert);

  std::unique_ptr<SQLite::Database> con1;
  // Prepared statements by text; sqlqry1 is the one currently reading.
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> FPrepared;
  SQLite::Statement* sqlqry1 = nullptr;
  // Depth of the open savepoints; 0 when no transaction is open.
  int m_transaction = 0;
  QString m_userName;
  QString FFileName;
  QString FSetAside;
};

}  // namespace zefo
