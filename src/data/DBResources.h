#pragma once
// The cache-backed collection: loads a user's cached follow list and turns
// each of its own changes into a write of the local cache.

#include <QString>

#include "data/T_Collection.h"
#include "data/store/LocalCache.h"

namespace zefo {

class IDBResource {
 public:
  virtual ~IDBResource() = default;
  virtual QString GetUserName() const = 0;
  virtual void SetUserName(const QString& name) = 0;
};

class TDBResources : public TCollection, public IDBResource {
 public:
  explicit TDBResources(TDataModule2& db);

  QString GetUserName() const override;
  // Loads the user's cached list; the loading itself writes nothing.
  void SetUserName(const QString& name) override;

  // Each batch is one transaction. When a write fails the batch is rolled
  // back, the collection returns to the ids it had before the batch (so the
  // next batch writes the difference again), and the error is logged; the
  // caller's follow list carries on.
  void Assign(const ICollection& other) override;
  void Merge(const ICollection& other) override;

  // The error text of the last failed write; empty after a batch that
  // completed.
  QString LastError() const { return FLastError; }
  bool Inited() const { return m_inited; }

 protected:
  void Notify(const ICollection& sender, const QString& Key, TCollectionKeyNotification Action) override;

 private:
  template <typename Op>
  void RunBatch(const char* name, Op op);
  void Write(const QString& key, TCollectionKeyNotification action);

  TDataModule2& FDb;
  bool m_inited = false;
  int FBatchDepth = 0;
  QString FLastError;
};

}  // namespace zefo
