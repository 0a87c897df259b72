#pragma once
// The plain id-keyed collection over a hash map. Keys compare exactly
// (case-sensitive). Elements are shared, not copied, between collections.

#include <QHash>

#include "data/I_Collection.h"

namespace zefo {

class TCollection : public virtual ICollection {
 public:
  TCollection() = default;
  // Destruction releases the elements without any notification.
  ~TCollection() override = default;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  void Add(const QString& AKey, const IIDElementPtr& AItem) override;
  void Remove(const QString& AKey) override;
  void Assign(const ICollection& other) override;
  void Merge(const ICollection& other) override;
  void Clear() override;
  int Count() const override;
  IIDElementPtr Get(const QString& id) const override;
  bool Has(const QString& id) const override;
  std::vector<TCollectionPair> toArray() const override;

  // Assign with other's elements taken in the given order (exactly other's
  // elements, as toArray gives them, in any order): the changes come in
  // that order.
  void AssignInOrder(const ICollection& other, const std::vector<TCollectionPair>& inOrder);

 protected:
  // Merge of these elements, in their order.
  void MergeElements(const std::vector<TCollectionPair>& elements);
  template <typename It>
  void MergeRange(It begin, It end, qsizetype count);
  // Removes the keys other does not have.
  void RemoveAbsentFrom(const ICollection& other);
  // Called after every change of the map, so a handler sees the new state.
  virtual void Notify(const ICollection& sender, const QString& Key, TCollectionKeyNotification Action);
  // A merge of this many elements begins.
  virtual void MergeBegins(qsizetype count) { (void)count; }
  // An addition, with the element that went in (which Notify would have to
  // look up again); it notifies cnkAdded.
  virtual void NotifyAdded(const QString& key, const IIDElementPtr& element);

  QHash<QString, IIDElementPtr> FMap;
};

}  // namespace zefo
