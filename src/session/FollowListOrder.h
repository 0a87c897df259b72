#pragma once
// The order of the follow list, as pure rules: entries with unread updates
// on top (the latest news first), then read entries by update time, newest
// first, then not-yet-released entries, then the adding entry. The session
// orders each batch of changes by them and the window places its entries by
// them; neither decides anything of its own.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/I_Collection.h"
#include "data/ResourceInfo.h"

namespace zefo {

// What the order needs to know of one follow entry.
struct TOrderKey {
  qint64 updateTime = 0;  // ordering number of the update time; smallest when it does not parse
  bool unread = false;    // update count other than 0
  bool notReleased = false;
};

// The record's key as the order reads it now.
[[nodiscard]] TOrderKey OrderKeyOf(const IResourceInfo& info);

// One row of the follow list as the window keeps it: the record, its key,
// and the window's own links (see the window's list model).
struct TFollowRow {
  QString id;
  IResourceInfoPtr info;
  TOrderKey key;  // as of the last placement or refresh

  // The model's own: the neighbours in display order, a number that grows
  // along it, and the index as of the last time the model counted them.
  TFollowRow* prev = nullptr;
  TFollowRow* next = nullptr;
  quint64 order = 0;
  int index = 0;
};
using TFollowRowPtr = std::shared_ptr<TFollowRow>;

// New rows for the records of elements, in their order (null for an
// element that is no resource record), without their keys (read as they are
// placed); made on whichever thread has the records to itself.
[[nodiscard]] std::vector<TFollowRowPtr> MakeFollowRows(const std::vector<TCollectionPair>& elements);

// The index at which a new entry goes among the follow entries (in display
// order, without the new entry and without the adding entry below them):
// - not released: last (just above the adding entry);
// - unread: 0;
// - otherwise among the read, released entries only: below the one whose
//   time is the smallest of the later ones, else above the one whose time is
//   the largest of the earlier ones (strict comparisons; the first met wins
//   among equals), else just below the unread entries.
[[nodiscard]] int FindInsertIndex(const std::vector<TOrderKey>& entries, const TOrderKey& entry);

// The order in which a batch of changes is applied: the changes of present
// resources oldest update first, as a bubble sort over the update-time texts
// (ordinal comparison) orders them: equal texts, and changes of resources
// that are gone (updateTime gives nothing), are not swapped.
using TUpdateTimeOf = std::function<std::optional<QString>(const QString& id)>;
[[nodiscard]] std::vector<TCollectionChange> OrderBatch(const std::vector<TCollectionChange>& changes,
                                                        const TUpdateTimeOf& updateTime);

// A list's elements in the order OrderBatch gives the changes of a batch
// that brings them all: oldest update first, by the update-time texts, equal
// texts as toArray gives them. Empty when an element is no resource record.
[[nodiscard]] std::vector<TCollectionPair> InUpdateOrder(const ICollection& list);

}  // namespace zefo
