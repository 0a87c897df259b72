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
  RemoveAbsentFrom(other);
  Merge(other);
}

void TCollection::AssignInOrder(const ICollection& other, const std::vector<TCollectionPair>& inOrder) {
  if (&other != this) RemoveAbsentFrom(other);
  MergeElements(inOrder);
}

void TCollection::RemoveAbsentFrom(const ICollection& other) {
  // A copy of the map is a snapshot, as toArray would be, without copying
  // each pair: the map itself is copied only if a handler changes it.
  const QHash<QString, IIDElementPtr> before = FMap;
  for (auto it = before.constBegin(); it != before.constEnd(); ++it)
    if (!other.Has(it.key())) Remove(it.key());
}

void TCollection::Merge(const ICollection& other) {
  if (const auto* plain = dynamic_cast<const TCollection*>(&other)) {
    // The same pairs in the same order as other.toArray(), from a snapshot
    // of its map.
    const QHash<QString, IIDElementPtr> elements = plain->FMap;
    MergeRange(elements.constBegin(), elements.constEnd(), elements.size());
    return;
  }
  MergeElements(other.toArray());
}

void TCollection::MergeElements(const std::vector<TCollectionPair>& elements) {
  MergeRange(elements.begin(), elements.end(), static_cast<qsizetype>(elements.size()));
}

namespace {
const QString& KeyOf(const QHash<QString, IIDElementPtr>::const_iterator& it) { return it.key(); }
const IIDElementPtr& ElementOf(const QHash<QString, IIDElementPtr>::const_iterator& it) { return it.value(); }
const QString& KeyOf(const std::vector<TCollectionPair>::const_iterator& it) { return it->first; }
const IIDElementPtr& ElementOf(const std::vector<TCollectionPair>::const_iterator& it) { return it->second; }
}  // namespace

template <typename It>
void TCollection::MergeRange(It begin, It end, qsizetype count) {
  // QHash::reserve rehashes even when there is room: only when there is none.
  if (const qsizetype needed = FMap.size() + count; needed > FMap.capacity()) FMap.reserve(needed);
  MergeBegins(count);
  for (It pos = begin; pos != end; ++pos) {
    const QString& key = KeyOf(pos);
    const IIDElementPtr& element = ElementOf(pos);
    // One look-up: the slot of a new key is made empty, then filled.
    const qsizetype countBefore = FMap.size();
    IIDElementPtr& slot = FMap[key];
    if (FMap.size() == countBefore) {
      const IIDElementPtr stored = slot;
      if (stored && element && stored != element) stored->Assign(*element);
      Notify(*this, key, cnkUpdated);
    } else {
      slot = element;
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
