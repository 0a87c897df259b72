#include "data/DBResources.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <utility>

#include "data/T_JSON2Resources.h"
#include "data/store/PosterStore.h"
#include "shell/CommonLog.h"

namespace zefo {

TCacheRecord CacheRecordOf(const IResourceInfo& res) {
  return {res.GetResID().toUtf8(),     static_cast<int>(res.GetCategory()),
          res.GetResName().toUtf8(),   res.GetRegion().toUtf8(),
          res.GetClass().toUtf8(),     res.GetTotalEpisode(),
          res.GetCurrentEpisode(),     res.GetUpdateTime().toUtf8(),
          res.GetPoster().toUtf8(),    res.GetSummaryUtf8(),
          res.GetStatus().toUtf8(),    res.GetYear().toUtf8(),
          res.GetPosterFile().toUtf8()};
}

TPreparedCacheRecords::TPreparedCacheRecords(const ICollection& list) {
  const std::vector<TCollectionPair> elements = list.toArray();
  size_t size = 16;
  while (size < 2 * elements.size()) size *= 2;
  FSlots.resize(size);
  FMask = size - 1;
  for (const auto& [id, element] : elements) {
    const IResourceInfo* info = element ? element->AsResourceInfo() : nullptr;
    if (!info) continue;
    size_t at = SlotOf(element.get(), FMask);
    while (FSlots[at].element && FSlots[at].element != element.get()) at = (at + 1) & FMask;
    if (FSlots[at].element) continue;  // the same element twice: the first stands
    FSlots[at].element = element.get();
    FSlots[at].record = std::make_shared<const TCacheRecord>(CacheRecordOf(*info));
  }
}

size_t TPreparedCacheRecords::SlotOf(const IIDElement* element, size_t mask) {
  // Fibonacci hashing of the address: its low bits are alignment.
  return static_cast<size_t>((reinterpret_cast<quintptr>(element) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

const std::shared_ptr<const TCacheRecord>* TPreparedCacheRecords::Find(const IIDElement* element) const {
  if (!element || FSlots.empty()) return nullptr;
  for (size_t at = SlotOf(element, FMask);; at = (at + 1) & FMask) {
    const TSlot& slot = FSlots[at];
    if (slot.element == element) return &slot.record;
    if (!slot.element) return nullptr;
  }
}

namespace {

QString ColumnText(SQLite::Statement& q, const char* name) {
  return QString::fromUtf8(q.getColumn(name).getText());
}

IIDElementPtr RecordFromRow(SQLite::Statement& q) {
  auto res = std::make_shared<TResourceInfo>();
  res->FdwResID = ColumnText(q, "id");
  const int category = q.getColumn("category").getInt();
  res->FCategory = category >= rc_EpisodeShow && category <= rc_PersonalShow ? TResourceCategory(category)
                                                                             : rc_EpisodeShow;
  res->FstrResName = ColumnText(q, "resname");
  res->FRegion = ColumnText(q, "madeinlist");
  res->FClass = ColumnText(q, "playstype");
  res->FdwTotalepisode = q.getColumn("totalepisode").getInt();
  res->FdwCurentepisode = q.getColumn("currentepisode").getInt();
  res->FstrUpdateTime = ColumnText(q, "last_updated");
  res->FstrPoster = ColumnText(q, "placard");
  res->FstrSummary = ColumnText(q, "summary");
  // A cache written by an earlier client may hold a dated episode as a bare
  // number.
  res->FstrStatus = StatusWithEpisode(ColumnText(q, "status"), res->FdwCurentepisode);
  res->FnYear = ColumnText(q, "year");
  // The cache is a file anyone can edit: a poster path that leads out of
  // the poster folder is neither shown nor ever deleted.
  res->FstrLocalPic = ColumnText(q, "LocalPic");
  if (!res->FstrLocalPic.isEmpty() && !IsPosterPath(res->FstrLocalPic)) {
    LogError(QStringLiteral("TDBResources.SetUserName: poster path of %1 lies outside the poster folder: %2")
                 .arg(res->FdwResID.left(64), res->FstrLocalPic.left(260)));
    res->FstrLocalPic.clear();
  }
  res->FPlayStatus = res->FstrStatus.contains(QStringLiteral("上映")) ? psNotReleased : psUpdating;
  return res;
}

}  // namespace

TDBResources::TDBResources(TDataModule2& db, TCacheWriting writing) : FDb(db) {
  if (writing == TCacheWriting::Background) {
    FWriter = std::make_unique<TCacheWriter>(db);
    FFailures = std::make_shared<TFailures>();
  }
}

TDBResources::~TDBResources() = default;

QString TDBResources::GetUserName() const { return FDb.UserName(); }

void TDBResources::SetUserName(const QString& name) {
  if (FWriter) FWriter->Flush();
  FDb.SetUserName(name);
  Load();
}

void TDBResources::Load() {
  m_inited = false;
  Clear();
  try {
    const std::lock_guard<std::recursive_mutex> guard(FDb.Mutex());
    SQLite::Statement& q = FDb.GetResources();
    while (q.executeStep()) {
      IIDElementPtr res = RecordFromRow(q);
      const QString id = res->GetId();
      Add(id, res);
    }
  } catch (const std::exception& e) {
    // An unreadable cache only costs the quick first showing of the list.
    LogError(QStringLiteral("TDBResources.SetUserName: %1").arg(QString::fromUtf8(e.what())));
  }
  m_inited = true;
}

void TDBResources::Flush() {
  if (!FWriter) return;
  FWriter->Flush();
  TakeFailure();
}

void TDBResources::TakeFailure() {
  QString error;
  {
    std::lock_guard<std::mutex> guard(FFailures->lock);
    error = std::exchange(FFailures->error, QString());
    if (!FFailures->failed && !FFailures->succeeded) return;
    const bool failed = std::exchange(FFailures->failed, false);
    FFailures->succeeded = false;
    if (!failed) {
      FLastError.clear();
      return;
    }
  }
  FLastError = error;
  // The file no longer holds what this collection thinks it does: read it
  // back, so the next batch writes the difference again.
  Load();
}

void TDBResources::Post() {
  TCacheBatch batch = std::exchange(FBatch, TCacheBatch());
  if (batch.writes.empty()) return;
  batch.user = FDb.UserName().toUtf8();
  // Weak: the collection may go before the writer reports.
  std::weak_ptr<TFailures> failures = FFailures;
  FWriter->Post(std::move(batch), [failures](const QString& error) {
    const std::shared_ptr<TFailures> f = failures.lock();
    if (!f) return;
    std::lock_guard<std::mutex> guard(f->lock);
    if (error.isEmpty()) {
      f->succeeded = true;
      return;
    }
    f->failed = true;
    f->error = error;
    LogError(QStringLiteral("TDBResources: write failed: %1; batch rolled back").arg(error));
  });
}

template <typename Op>
void TDBResources::RunBatch(const char* name, Op op) {
  if (FWriter) {
    // A batch that failed on the writer is noticed here, before the next.
    if (FBatchDepth == 0) {
      bool failed = false;
      {
        std::lock_guard<std::mutex> guard(FFailures->lock);
        failed = FFailures->failed;
      }
      if (failed) Flush();
    }
    ++FBatchDepth;
    op();
    if (--FBatchDepth == 0) Post();
    return;
  }
  const QHash<QString, IIDElementPtr> before = FMap;
  const int depthBefore = FDb.TransactionDepth();
  ++FBatchDepth;
  try {
    FDb.BeginTransaction();
    op();
    FDb.CommitTransaction();
    --FBatchDepth;
    if (FBatchDepth == 0) FLastError.clear();
  } catch (const std::exception& e) {
    while (FDb.TransactionDepth() > depthBefore) FDb.RollbackTransaction();
    --FBatchDepth;
    // A nested batch (the Merge inside an Assign) leaves the recovery to
    // the outer one, whose savepoint holds the whole batch.
    if (FBatchDepth > 0) throw;
    FMap = before;
    FLastError = QString::fromUtf8(e.what());
    LogError(QStringLiteral("TDBResources.%1: %2; batch rolled back").arg(QLatin1String(name), FLastError));
  }
}

void TDBResources::Assign(const ICollection& other) {
  if (FWriter) FBatch.writes.reserve(FBatch.writes.size() + static_cast<size_t>(Count() + other.Count()));
  RunBatch("Assign", [&] { TCollection::Assign(other); });
}

void TDBResources::Assign(const ICollection& other, const TPreparedCacheRecords* prepared) {
  struct TUsing {
    const TPreparedCacheRecords*& slot;
    ~TUsing() { slot = nullptr; }
  } using_{FPrepared = prepared};
  Assign(other);
}

const IResourceInfo* TDBResources::Record(const QString& key) const {
  const auto it = FMap.constFind(key);
  return it != FMap.constEnd() && *it ? (*it)->AsResourceInfo() : nullptr;
}

std::shared_ptr<const TCacheRecord> TDBResources::RecordOf(const IResourceInfo& res) const {
  if (FPrepared)
    if (const std::shared_ptr<const TCacheRecord>* ready = FPrepared->Find(&res)) {
      // The poster found on disk since (the follow list looks as it adds);
      // mostly there is none either way.
      const QString posterFile = res.GetPosterFile();
      if (posterFile.isEmpty() && (*ready)->posterFile.isEmpty()) return *ready;
      auto record = std::make_shared<TCacheRecord>(**ready);
      record->posterFile = posterFile.toUtf8();
      return record;
    }
  return std::make_shared<const TCacheRecord>(CacheRecordOf(res));
}

void TDBResources::Merge(const ICollection& other) {
  if (FWriter) FBatch.writes.reserve(FBatch.writes.size() + static_cast<size_t>(other.Count()));
  RunBatch("Merge", [&] { TCollection::Merge(other); });
}

void TDBResources::Notify(const ICollection&, const QString& Key, TCollectionKeyNotification Action) {
  Changed(Key, Action, nullptr);
}

void TDBResources::NotifyAdded(const QString& key, const IIDElementPtr& element) {
  Changed(key, cnkAdded, element.get());
}

void TDBResources::Changed(const QString& Key, TCollectionKeyNotification Action, const IIDElement* added) {
  if (!m_inited) return;
  if (FBatchDepth > 0) {
    Write(Key, Action, added);
    return;
  }
  if (FWriter) {
    Write(Key, Action, added);
    Post();
    return;
  }
  // A single change outside a batch: its writes (row and link) go together.
  const int depthBefore = FDb.TransactionDepth();
  try {
    FDb.BeginTransaction();
    Write(Key, Action, added);
    FDb.CommitTransaction();
    FLastError.clear();
  } catch (const std::exception& e) {
    while (FDb.TransactionDepth() > depthBefore) FDb.RollbackTransaction();
    FLastError = QString::fromUtf8(e.what());
    LogError(QStringLiteral("TDBResources.Notify: %1").arg(FLastError));
    // Forget an addition that never reached the disk, so the next batch
    // that brings the id writes it again.
    if (Action == cnkAdded) FMap.remove(Key);
  }
}

void TDBResources::Write(const QString& key, TCollectionKeyNotification action, const IIDElement* added) {
  if (FWriter) {
    // A copy of the values now: the record may change before the writer
    // gets to it.
    if (action == cnkRemoved) {
      FBatch.writes.push_back({TCacheWrite::Remove, {}, key.toUtf8()});
    } else if (const IResourceInfo* res = added ? added->AsResourceInfo() : Record(key)) {
      FBatch.writes.push_back(
          {action == cnkAdded ? TCacheWrite::Add : TCacheWrite::Update, RecordOf(*res), {}});
    }
    return;
  }
  switch (action) {
    case cnkAdded:
    case cnkUpdated: {
      const IResourceInfo* res = added ? added->AsResourceInfo() : Record(key);
      if (!res) return;
      if (action == cnkAdded)
        FDb.AddResource(*RecordOf(*res));
      else
        FDb.UpdateResource(*RecordOf(*res));
      return;
    }
    case cnkRemoved:
      FDb.RemoveResource(key);
      return;
  }
}

}  // namespace zefo
