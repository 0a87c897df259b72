#include "data/T_CollectionSubject.h"

#include <algorithm>
#include <utility>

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
  const std::vector<IIDElementPtr> elements = std::move(FChangedElements);
  FChanges.clear();
  FChangedElements.clear();
  Deliver(changes, elements);
}

const std::vector<IIDElementPtr>& TCollectionSubject::DeliveredElements() const {
  static const std::vector<IIDElementPtr> kNone;
  return FDelivering && FDeliveringVersion == FVersion ? *FDelivering : kNone;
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
  ++FVersion;
  if (FUpdating) {
    FChanges.emplace_back(Key, Action);
    FChangedElements.push_back(Action == cnkRemoved ? nullptr : FMap.value(Key));
    return;
  }
  Deliver({{Key, Action}}, {});
}

void TCollectionSubject::NotifyAdded(const QString& key, const IIDElementPtr& element) {
  ++FVersion;
  if (FUpdating) {
    FChanges.emplace_back(key, cnkAdded);
    FChangedElements.push_back(element);
    return;
  }
  Deliver({{key, cnkAdded}}, {});
}

void TCollectionSubject::MergeBegins(qsizetype count) {
  if (!FUpdating) return;
  // Each element of the merge is one change: room for them at once, not
  // by doubling (a batch of thousands copied over and over).
  FChanges.reserve(FChanges.size() + static_cast<size_t>(count));
  FChangedElements.reserve(FChangedElements.size() + static_cast<size_t>(count));
}

void TCollectionSubject::Deliver(const std::vector<TCollectionChange>& changes,
                                 const std::vector<IIDElementPtr>& elements) {
  // Nested deliveries (an observer that changes the collection) see their
  // own elements; this batch's are stale after them anyway.
  const std::vector<IIDElementPtr>* outer = std::exchange(FDelivering, &elements);
  const quint64 outerVersion = std::exchange(FDeliveringVersion, FVersion);
  ForEachSubscriber(FSubscribers, [&changes](IObserver* observer) { observer->Update(changes); });
  FDelivering = outer;
  FDeliveringVersion = outerVersion;
}

}  // namespace zefo
