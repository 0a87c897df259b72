/*
 * Checks the observable rules of TCollection and TCollectionSubject: how Add, Remove, Clear,
 * Assign and Merge change the stored elements, and which change batches subscribed observers
 * receive. Record and Fill build TResourceInfo elements keyed by id. TRecorder subscribes to a
 * subject and keeps each batch it is told. When it is given a collection to watch, it also keeps
 * that collection's Count at the moment of telling, so tests can assert that notification comes
 * after the change. A table-driven suite compares Assign with Merge over empty, equal, disjoint
 * and overlapping key sets, and single tests cover duplicate adds, observers that leave or change
 * the subject during delivery, destruction and snapshots.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <functional>

#include "DataTestSupport.h"
#include "data/T_CollectionSubject.h"

namespace zefo {
namespace {

using test::Ids;

// Builds a TResourceInfo with the given id and name, or with "name " followed by the id when no
// name is given, so a test can tell two records for the same id apart by their names.
IIDElementPtr Record(const QString& id, const QString& name = {}) {
  auto info = std::make_shared<TResourceInfo>();
  info->FdwResID = id;
  info->FstrResName = name.isEmpty() ? "name " + id : name;
  return info;
}

// Adds one Record per id in list order, named tag followed by the id; the tag shows whether a
// stored element came from the subject's own list or from the other collection.
void Fill(ICollection& c, const QStringList& ids, const QString& tag = {}) {
  for (const QString& id : ids) c.Add(id, Record(id, tag + id));
}

// Observer that stores every batch it receives; onUpdate runs only after the batch is stored, so a
// callback that unsubscribes or changes the subject finds its own call already counted.
class TRecorder : public IObserver {
 public:
  explicit TRecorder(const ICollection* watched = nullptr) : FWatched(watched) {}
  void Update(const std::vector<TCollectionChange>& changes) override {
    calls.push_back(changes);
    // Count is read inside Update, so a value equal to the final size shows the subject notifies
    // only after applying the change; without a watched collection, counts stays empty.
    if (FWatched) counts.push_back(FWatched->Count());
    if (onUpdate) onUpdate(changes);
  }
  std::vector<std::vector<TCollectionChange>> calls;
  std::vector<int> counts;  // the watched collection's size when told
  std::function<void(const std::vector<TCollectionChange>&)> onUpdate;

 private:
  // Not owned by the recorder; it must stay alive for as long as Update can be called.
  const ICollection* FWatched;
};

// One row of the Assign/Merge table: the ids held by the subject and by the other collection, the
// expected numbers of removed, updated and added notifications, and the ids left afterwards.
struct BatchCase {
  const char* name;
  QStringList own;
  QStringList other;
  bool assign;  // Assign, else Merge
  int removed, updated, added;
  QStringList after;
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class CollectionBatch : public ::testing::TestWithParam<BatchCase> {};

// One Update per batch: removals first, then updates and additions in the
// order of the other collection's snapshot; none when nothing happened.
TEST_P(CollectionBatch, NotifiesOneBatchInSnapshotOrder) {
  const BatchCase& c = GetParam();
  TCollectionSubject subject;
  Fill(subject, c.own, "own ");
  TCollection other;
  Fill(other, c.other, "other ");
  TRecorder recorder(&subject);
  subject.Subscribe(&recorder);

  if (c.assign)
    subject.Assign(other);
  else
    subject.Merge(other);

  // The row's ids are sorted before they are compared with Ids, so a row may list them in any
  // order.
  QStringList after = c.after;
  after.sort();
  EXPECT_EQ(Ids(subject), after);
  const int total = c.removed + c.updated + c.added;
  // A call that changes nothing must not reach observers at all, not even as an empty batch;
  // MergeEmpty, for example, keeps a, b and c and totals 0.
  if (total == 0) {
    EXPECT_TRUE(recorder.calls.empty());
    return;
  }
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.counts[0], after.size());  // told after the change
  const auto& batch = recorder.calls[0];
  ASSERT_EQ(int(batch.size()), total);
  QSet<QString> removed;
  // Removals lead the batch, but their order among themselves is not fixed, so they are compared
  // as a set.
  for (int i = 0; i < c.removed; ++i) {
    EXPECT_EQ(batch[size_t(i)].second, cnkRemoved);
    removed.insert(batch[size_t(i)].first);
  }
  QSet<QString> expectedRemoved;
  // Only Assign removes, and only the own ids that the other collection lacks; Merge never
  // removes, so for Merge the expected set stays empty.
  if (c.assign)
    for (const QString& id : c.own)
      if (!c.other.contains(id)) expectedRemoved.insert(id);
  EXPECT_EQ(removed, expectedRemoved);
  size_t i = size_t(c.removed);
  int updated = 0, added = 0;
  // After the removals come one entry per element of other's toArray, in that order: updated if
  // the subject already held the key, added otherwise. For AssignOverlapping the batch is a
  // removed, then b and c updated, then d added.
  for (const auto& [key, element] : other.toArray()) {
    ASSERT_LT(i, batch.size());
    EXPECT_EQ(batch[i].first, key);
    const TCollectionKeyNotification expected = c.own.contains(key) ? cnkUpdated : cnkAdded;
    EXPECT_EQ(batch[i].second, expected) << key.toStdString();
    (expected == cnkUpdated ? updated : added)++;
    ++i;
  }
  EXPECT_EQ(updated, c.updated);
  EXPECT_EQ(added, c.added);
}

// KeysAreCaseSensitive shows that "a" and "A" are distinct keys: assigning {"A"} over {"a"}
// removes one and adds one. The last argument names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, CollectionBatch,
    ::testing::Values(
        BatchCase{"AssignEmptyOverEmpty", {}, {}, true, 0, 0, 0, {}},
        BatchCase{"MergeEmptyOverEmpty", {}, {}, false, 0, 0, 0, {}},
        BatchCase{"AssignIntoEmpty", {}, {"a", "b"}, true, 0, 0, 2, {"a", "b"}},
        BatchCase{"MergeIntoEmpty", {}, {"a", "b"}, false, 0, 0, 2, {"a", "b"}},
        BatchCase{"AssignEmpty", {"a", "b", "c"}, {}, true, 3, 0, 0, {}},
        BatchCase{"MergeEmpty", {"a", "b", "c"}, {}, false, 0, 0, 0, {"a", "b", "c"}},
        BatchCase{"AssignEqual", {"a", "b"}, {"a", "b"}, true, 0, 2, 0, {"a", "b"}},
        BatchCase{"MergeEqual", {"a", "b"}, {"a", "b"}, false, 0, 2, 0, {"a", "b"}},
        BatchCase{"AssignDisjoint", {"a", "b"}, {"c", "d"}, true, 2, 0, 2, {"c", "d"}},
        BatchCase{"MergeDisjoint", {"a", "b"}, {"c", "d"}, false, 0, 0, 2, {"a", "b", "c", "d"}},
        BatchCase{"AssignOverlapping", {"a", "b", "c"}, {"b", "c", "d"}, true, 1, 2, 1, {"b", "c", "d"}},
        BatchCase{"MergeOverlapping", {"a", "b", "c"}, {"b", "c", "d"}, false, 0, 2, 1, {"a", "b", "c", "d"}},
        BatchCase{"KeysAreCaseSensitive", {"a"}, {"A"}, true, 1, 0, 1, {"A"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Adding an id that is already present keeps the stored pointer, leaves Count at 1 and tells no
// observer.
TEST(Collection, AddOfPresentIdKeepsTheOldElementSilently) {
  TCollectionSubject subject;
  const IIDElementPtr first = Record("a", "first");
  subject.Add("a", first);
  TRecorder recorder;
  subject.Subscribe(&recorder);
  subject.Add("a", Record("a", "second"));
  EXPECT_EQ(subject.Get("a"), first);
  EXPECT_EQ(subject.Count(), 1);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(Collection, SingleChangesReachObserversOnePerCall) {
  TCollectionSubject subject;
  TRecorder recorder(&subject);
  subject.Subscribe(&recorder);
  subject.Add("a", Record("a"));
  subject.Remove("absent");  // ignored silently
  subject.Remove("a");
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0], (std::vector<TCollectionChange>{{"a", cnkAdded}}));
  EXPECT_EQ(recorder.calls[1], (std::vector<TCollectionChange>{{"a", cnkRemoved}}));
  // The counts 1 then 0 show that each single change is applied before its own notification goes
  // out.
  EXPECT_EQ(recorder.counts, (std::vector<int>{1, 0}));
  EXPECT_EQ(subject.Get("a"), nullptr);
  EXPECT_FALSE(subject.Has("a"));
}

// Outside a batch, Clear reports each element in its own Update; the counts 2, 1, 0 show the
// elements leave one at a time. The removal order is not fixed, hence the sort.
TEST(Collection, ClearOutsideAnUpdateTellsEachRemovalSeparately) {
  TCollectionSubject subject;
  Fill(subject, {"a", "b", "c"});
  TRecorder recorder(&subject);
  subject.Subscribe(&recorder);
  subject.Clear();
  ASSERT_EQ(recorder.calls.size(), 3u);
  QStringList removed;
  for (const auto& call : recorder.calls) {
    ASSERT_EQ(call.size(), 1u);
    EXPECT_EQ(call[0].second, cnkRemoved);
    removed << call[0].first;
  }
  removed.sort();
  EXPECT_EQ(removed, (QStringList{"a", "b", "c"}));
  EXPECT_EQ(recorder.counts, (std::vector<int>{2, 1, 0}));
}

// For a common id, Assign keeps the subject's existing object and copies the new content into it.
// A new id stores the reply's own pointer, so a later edit made through reply shows through
// follow.
TEST(Collection, NewIdsShareTheSourceObjectAndCommonIdsTakeOverContent) {
  TCollectionSubject follow;
  const IIDElementPtr kept = Record("a", "old name");
  follow.Add("a", kept);
  TCollection reply;
  const IIDElementPtr fresh = Record("b");
  reply.Add("a", Record("a", "new name"));
  reply.Add("b", fresh);

  follow.Assign(reply);
  EXPECT_EQ(follow.Get("b"), fresh);  // the very same record
  EXPECT_EQ(follow.Get("a"), kept);   // the stored record stays, refreshed
  EXPECT_EQ(std::static_pointer_cast<TResourceInfo>(kept)->FstrResName, "new name");
  std::static_pointer_cast<TResourceInfo>(reply.Get("b"))->FstrResName = "changed";
  EXPECT_EQ(std::dynamic_pointer_cast<IResourceInfo>(follow.Get("b"))->GetResName(), "changed");
}

// Assigning a collection to itself removes and adds nothing: both ids arrive in one batch as
// updated, and the count stays at 2.
TEST(Collection, AssignFromItselfOnlyUpdates) {
  TCollectionSubject subject;
  Fill(subject, {"a", "b"});
  TRecorder recorder;
  subject.Subscribe(&recorder);
  subject.Assign(subject);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].size(), 2u);
  for (const auto& change : recorder.calls[0]) EXPECT_EQ(change.second, cnkUpdated);
  EXPECT_EQ(subject.Count(), 2);
}

// Subscribing the same observer twice registers it once, and unsubscribing one that never
// subscribed changes nothing. After Unsubscribe, an observer gets no further batches.
TEST(Collection, SubscribeTwiceIsCalledOnceAndUnknownUnsubscribeIsHarmless) {
  TCollectionSubject subject;
  TRecorder once, other, never;
  subject.Subscribe(&once);
  subject.Subscribe(&once);
  subject.Subscribe(&other);
  subject.Unsubscribe(&never);
  subject.Add("a", Record("a"));
  EXPECT_EQ(once.calls.size(), 1u);
  EXPECT_EQ(other.calls.size(), 1u);
  subject.Unsubscribe(&once);
  subject.Add("b", Record("b"));
  EXPECT_EQ(once.calls.size(), 1u);
  EXPECT_EQ(other.calls.size(), 2u);
}

// first is subscribed before second and is told first, so its callback removes second while the
// batch is still being delivered; second must then not be called for that same batch.
TEST(Collection, ObserverLeavingDuringDeliveryIsNotCalledAfterwards) {
  TCollectionSubject subject;
  TRecorder first, second;
  first.onUpdate = [&](const auto&) { subject.Unsubscribe(&second); };
  subject.Subscribe(&first);
  subject.Subscribe(&second);
  subject.Add("a", Record("a"));
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_TRUE(second.calls.empty());
}

// A change made from inside Update is not folded into the batch being delivered but arrives as its
// own later call; the once flag stops the callback from adding again when it is told of "late".
TEST(Collection, ObserverChangingTheCollectionStartsAFreshBatch) {
  TCollectionSubject subject;
  TRecorder recorder;
  bool once = true;
  recorder.onUpdate = [&](const auto&) {
    if (std::exchange(once, false)) subject.Add("late", Record("late"));
  };
  subject.Subscribe(&recorder);
  TCollection other;
  Fill(other, {"a"});
  subject.Merge(other);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0], (std::vector<TCollectionChange>{{"a", cnkAdded}}));
  EXPECT_EQ(recorder.calls[1], (std::vector<TCollectionChange>{{"late", cnkAdded}}));
}

// Destroying a subject notifies no subscriber and drops the subject's references, so survivor's
// use_count falls back to 1.
TEST(Collection, DestructionTellsNobody) {
  TRecorder recorder;
  IIDElementPtr survivor = Record("a");
  {
    TCollectionSubject subject;
    subject.Add("a", survivor);
    Fill(subject, {"b", "c"});
    subject.Subscribe(&recorder);
  }
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(survivor.use_count(), 1);  // the collection let go of its elements
}

// toArray returns key/element pairs that hold the elements themselves, so after Clear the snapshot
// still has three elements, each answering GetId with its own key.
TEST(Collection, SnapshotStaysValidWhileTheCollectionChanges) {
  TCollection c;
  Fill(c, {"a", "b", "c"});
  const auto snapshot = c.toArray();
  c.Clear();
  ASSERT_EQ(snapshot.size(), 3u);
  for (const auto& [key, element] : snapshot) EXPECT_EQ(element->GetId(), key);
}

}  // namespace
}  // namespace zefo
