#include "data/T_Collection.h"

namespace zefo {

void TCollection::Add(const QString& AKey, const IIDElementPtr& AItem) {
  if (FMap.contains(AKey)) return;
  FMap.insert(AKey, AItem);
  NotifyAdded(AKey, AItem);
}

void TCollection::Remove(const QString& AKey) {
  const auto it = FMap.find(AKey);
  if (it == FMap.end()) return;
  // Keep the element alive until the handlers have run.
  const IIDElementPtr dropped = it.value();
  FMap.erase(it);
  Notify(*this, AKey, cnkRemoved);
}

void TCollection::Assign(const ICollection& other) {
  if (&other == this) {
    Merge(other);
    return;
  }
  for (const auto& pair : toArray()) {
    if (!other.Has(pair.first)) Remove(pair.first);
  }
  Merge(other);
}

void TCollection::AssignInOrder(const ICollection& other, const std::vector<TCollectionPair>& inOrder) {
  if (&other != this)
    for (const auto& pair : toArray())
      if (!other.Has(pair.first)) Remove(pair.first);
  MergeElements(inOrder);
}

void TCollection::Merge(const ICollection& other) { MergeElements(other.toArray()); }

void TCollection::MergeElements(const std::vector<TCollectionPair>& elements) {
  // QHash::reserve rehashes even when there is room: only when there is none.
  if (const qsizetype needed = FMap.size() + static_cast<qsizetype>(elements.size());
      needed > FMap.capacity())
    FMap.reserve(needed);
  for (const auto& [key, element] : elements) {
    const auto it = FMap.constFind(key);
    if (it != FMap.constEnd()) {
      const IIDElementPtr stored = it.value();
      if (stored && element && stored != element) stored->Assign(*element);
      Notify(*this, key, cnkUpdated);
    } else {
      FMap.insert(key, element);
      NotifyAdded(key, element);
    }
  }
}

void TCollection::Clear() {
  const QList<QString> keys = FMap.keys();
  for (const QString& key : keys) Remove(key);
}

int TCollection::Count() const { return int(FMap.size()); }

IIDElementPtr TCollection::Get(const QString& id) const { return FMap.value(id); }

bool TCollection::Has(const QString& id) const { return FMap.contains(id); }

std::vector<TCollectionPair> TCollection::toArray() const {
  std::vector<TCollectionPair> pairs;
  pairs.reserve(size_t(FMap.size()));
  for (auto it = FMap.constBegin(); it != FMap.constEnd(); ++it) pairs.emplace_back(it.key(), it.value());
  return pairs;
}

void TCollection::Notify(const ICollection&, const QString&, TCollectionKeyNotification) {}

void TCollection::NotifyAdded(const QString& key, const IIDElementPtr&) { Notify(*this, key, cnkAdded); }

}  // namespace zefo
