#pragma once
// Interfaces of the id-keyed collections, their change notification and the
// follow list.

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "data/ResourceInfo.h"

namespace zefo {

enum TCollectionKeyNotification : uint8_t { cnkAdded = 0, cnkRemoved = 1, cnkUpdated = 2 };

using TCollectionPair = std::pair<QString, IIDElementPtr>;
using TCollectionChange = std::pair<QString, TCollectionKeyNotification>;

class ICollection {
 public:
  virtual ~ICollection() = default;
  // An id that is present keeps its element and nothing is notified.
  virtual void Add(const QString& AKey, const IIDElementPtr& AItem) = 0;
  virtual void Remove(const QString& AKey) = 0;
  // Afterwards exactly the ids of other.
  virtual void Assign(const ICollection& other) = 0;
  // Afterwards the own ids plus those of other; common ids take over other's
  // content, new ids share other's very element.
  virtual void Merge(const ICollection& other) = 0;
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  virtual IIDElementPtr Get(const QString& id) const = 0;  // null when absent
  virtual bool Has(const QString& id) const = 0;
  // A snapshot that stays valid while the collection changes.
  virtual std::vector<TCollectionPair> toArray() const = 0;
};
using ICollectionPtr = std::shared_ptr<ICollection>;

class IObserver {
 public:
  virtual ~IObserver() = default;
  // The changes of one batch in the order they happened; the collection is
  // already in its new state.
  virtual void Update(const std::vector<TCollectionChange>& changes) = 0;
};

// Observers are held by plain pointer: an observer (usually a window)
// unsubscribes in its destructor, so a subject never keeps it alive.
class ISubject {
 public:
  virtual ~ISubject() = default;
  virtual void Subscribe(IObserver* observer) = 0;
  virtual void Unsubscribe(IObserver* observer) = 0;
};

// The follow list.
class IResourceManager : public virtual ICollection {
 public:
  virtual IResourceInfoPtr GetItem(const QString& id) const = 0;  // null when absent
  virtual bool HasItem(const QString& id) const = 0;
};
using IResourceManagerPtr = std::shared_ptr<IResourceManager>;

}  // namespace zefo
