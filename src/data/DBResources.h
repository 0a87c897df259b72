#pragma once
// The cache-backed collection: loads a user's cached follow list and turns
// each of its own changes into a write of the local cache.

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "data/ResourceInfo.h"
#include "data/T_Collection.h"
#include "data/store/CacheWriter.h"
#include "data/store/LocalCache.h"

namespace zefo {

// What the cache keeps of a record: its values now, taken on the thread that
// owns the record.
TCacheRecord CacheRecordOf(const IResourceInfo& res);

// Cache records made ahead, on the thread that made a list before it is
// handed over, for the very elements of that list: a batch that adds them
// then only copies what is ready.
class TPreparedCacheRecords {
 public:
  explicit TPreparedCacheRecords(const ICollection& list);
  // Null for an element not of that list.
  const std::shared_ptr<const TCacheRecord>* Find(const IIDElement* element) const;

 private:
  static size_t SlotOf(const IIDElement* element, size_t mask);
  // Open addressing by the element's address, at most half full: a look-up
  // of a batch of thousands reads one slot, mostly, instead of a chain.
  struct TSlot {
    const IIDElement* element = nullptr;
    std::shared_ptr<const TCacheRecord> record;
  };
  std::vector<TSlot> FSlots;
  size_t FMask = 0;
};

class IDBResource {
 public:
  virtual ~IDBResource() = default;
  virtual QString GetUserName() const = 0;
  virtual void SetUserName(const QString& name) = 0;
};

// Where the writes go: into the file before each change returns (tests,
// tools), or to a writer thread (the window), in order and one transaction
// per batch.
enum class TCacheWriting { InPlace, Background };

class TDBResources : public TCollection, public IDBResource {
 public:
  explicit TDBResources(TDataModule2& db, TCacheWriting writing = TCacheWriting::InPlace);
  // Writes what is queued first.
  ~TDBResources() override;

  QString GetUserName() const override;
  // Loads the user's cached list; the loading itself writes nothing.
  void SetUserName(const QString& name) override;

  // Each batch is one transaction. When a write fails the batch is rolled
  // back, the collection returns to what the file holds (so the next batch
  // writes the difference again), and the error is logged; the caller's
  // follow list carries on. Written in the background, a failure shows at
  // the next batch or Flush.
  void Assign(const ICollection& other) override;
  void Merge(const ICollection& other) override;
  // The same, taking the records of elements added from prepared (made
  // from the list other took its new elements from) instead of making them.
  void Assign(const ICollection& other, const TPreparedCacheRecords* prepared);

  // Waits until the queued writes are in the file (and takes in a failure).
  void Flush();

  // The error text of the last failed write; empty after a batch that
  // completed.
  QString LastError() const { return FLastError; }
  // The writer's thread, when writes go to one (tests).
  const TCacheWriter* Writer() const { return FWriter.get(); }
  bool Inited() const { return m_inited; }

 protected:
  void Notify(const ICollection& sender, const QString& Key, TCollectionKeyNotification Action) override;
  void NotifyAdded(const QString& key, const IIDElementPtr& element) override;

 private:
  // A change of the key; added: the element that went in, when known.
  void Changed(const QString& key, TCollectionKeyNotification action, const IIDElement* added);
  template <typename Op>
  void RunBatch(const char* name, Op op);
  void Write(const QString& key, TCollectionKeyNotification action, const IIDElement* added = nullptr);
  // The record of the key, if it is a resource record.
  const IResourceInfo* Record(const QString& key) const;
  std::shared_ptr<const TCacheRecord> RecordOf(const IResourceInfo& res) const;
  void Load();
  void Post();
  void TakeFailure();

  // What the writer reports, read on the window's thread.
  struct TFailures {
    std::mutex lock;
    bool failed = false;
    bool succeeded = false;
    QString error;
  };

  TDataModule2& FDb;
  bool m_inited = false;
  int FBatchDepth = 0;
  QString FLastError;
  std::unique_ptr<TCacheWriter> FWriter;
  std::shared_ptr<TFailures> FFailures;
  TCacheBatch FBatch;                                // the writes of the batch being made
  const TPreparedCacheRecords* FPrepared = nullptr;  // during an Assign that has them
};

}  // namespace zefo
