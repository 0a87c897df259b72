#include "data/T_CollectionSubject.h"

#include <algorithm>

#include "data/Subscribers.h"

namespace zefo {

void TCollectionSubject::Subscribe(IObserver* observer) {
  if (!observer) return;
  if (std::find(FSubscribers.begin(), FSubscribers.end(), observer) == FSubscribers.end())
    FSubscribers.push_back(observer);
}

void TCollectionSubject::Unsubscribe(IObserver* observer) {
  FSubscribers.erase(std::remove(FSubscribers.begin(), FSubscribers.end(), observer), FSubscribers.end());
}

void TCollectionSubject::BeginUpdate() { FUpdating = true; }

void TCollectionSubject::EndUpdate() {
  FUpdating = false;
  FlushChanges();
}

void TCollectionSubject::FlushChanges() {
  if (FUpdating || FChanges.empty()) return;
  // Taken out first so an observer that changes the collection starts a
  // fresh list instead of seeing this batch again.
  const std::vector<TCollectionChange> changes = std::move(FChanges);
  FChanges.clear();
  Deliver(changes);
}

void TCollectionSubject::Assign(const ICollection& other) {
  BeginUpdate();
  TCollection::Assign(other);
  EndUpdate();
}

void TCollectionSubject::AssignInOrder(const ICollection& other,
                                       const std::vector<TCollectionPair>& inOrder) {
  BeginUpdate();
  TCollection::AssignInOrder(other, inOrder);
  EndUpdate();
}

void TCollectionSubject::Merge(const ICollection& other) {
  BeginUpdate();
  TCollection::Merge(other);
  EndUpdate();
}

void TCollectionSubject::Notify(const ICollection&, const QString& Key, TCollectionKeyNotification Action) {
  if (FUpdating) {
    FChanges.emplace_back(Key, Action);
    return;
  }
  Deliver({{Key, Action}});
}

void TCollectionSubject::Deliver(const std::vector<TCollectionChange>& changes) {
  ForEachSubscriber(FSubscribers, [&changes](IObserver* observer) { observer->Update(changes); });
}

}  // namespace zefo
