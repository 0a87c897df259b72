#pragma once
// The observable collection: single changes reach observers one per call,
// an Assign or Merge reaches them as at most one batch.

#include <vector>

#include "data/T_Collection.h"

namespace zefo {

class TCollectionSubject : public TCollection, public ISubject {
 public:
  // Appends the observer unless it is subscribed; nothing is sent.
  void Subscribe(IObserver* observer) override;
  void Unsubscribe(IObserver* observer) override;

  void BeginUpdate();
  void EndUpdate();

  void Assign(const ICollection& other) override;
  void Merge(const ICollection& other) override;
  // As one batch.
  void AssignInOrder(const ICollection& other, const std::vector<TCollectionPair>& inOrder);

  // While a batch is delivered, and the collection has not changed since it
  // was made: the element of each of its changes, in their order (null for
  // a removal), so that an observer need not look each up. Empty otherwise.
  const std::vector<IIDElementPtr>& DeliveredElements() const;

 protected:
  void Notify(const ICollection& sender, const QString& Key, TCollectionKeyNotification Action) override;
  void NotifyAdded(const QString& key, const IIDElementPtr& element) override;
  void MergeBegins(qsizetype count) override;
  void FlushChanges();

  std::vector<IObserver*> FSubscribers;
  // A plain flag, not a counter: the Merge inside Assign delivers the batch
  // (removals included) and the outer EndUpdate finds nothing left.
  bool FUpdating = false;
  std::vector<TCollectionChange> FChanges;
  std::vector<IIDElementPtr> FChangedElements;  // beside FChanges

 private:
  void Deliver(const std::vector<TCollectionChange>& changes, const std::vector<IIDElementPtr>& elements);

  quint64 FVersion = 0;  // counts the changes
  const std::vector<IIDElementPtr>* FDelivering = nullptr;
  quint64 FDeliveringVersion = 0;
};

}  // namespace zefo
