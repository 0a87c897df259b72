#pragma once
// The entries of the follow list: one per followed resource, placed by the
// follow-list order, with the "添加资源" entry last. Applies the follow
// list's change batches; what an update means beyond its entry (tray sign,
// pop-up, episode manager) goes to the window through OnUnread.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "data/I_Collection.h"
#include "ui/main/T_ResourceItem.h"

namespace zefo {

class TAddingItem;
class TAddingItemForm;
class TResourceListItemForm;
class TScrolledList;

class TFollowListView : public QObject {
  Q_OBJECT
 public:
  explicit TFollowListView(TScrolledList* list);
  ~TFollowListView() override;

  // Applies a batch: oldest update first, container alignment once at the end.
  void Apply(const std::vector<TCollectionChange>& changes, const IResourceManager& followList);

  // The "添加资源" entry, made once until Clear; onClick runs on a click.
  void EnsureAddingItem(std::function<void()> onClick);
  // While set, new entries go to the top (resources followed on the
  // library page).
  void SetNewAtTop(bool value) { FNewAtTop = value; }

  // Marks the resource's entry read; false when it has none.
  bool MarkRead(const QString& id);
  void RefreshTimeDisplays();
  // Every entry and the adding entry go.
  void Clear();

  TSubsListResourceItem* Item(const QString& id) const { return FItemMap.value(id).data(); }
  TAddingItem* AddingItem() const { return FAddingItem; }
  int Count() const { return FItemMap.size(); }

  std::function<void(const QString& id)> OnOpen;
  std::function<void(const QString& id, const IResourceInfoPtr& info)> OnPlay;
  std::function<void(const QString& id)> OnNext;
  std::function<void(TResourceItem* item, const QPoint& globalPos)> OnContextMenu;
  // A followed resource has unread updates; countRaised when the count went
  // above what was acted on before.
  std::function<void(const IResourceInfoPtr& info, bool hasPoster, bool countRaised)> OnUnread;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddItem(const IResourceInfoPtr& info);
  void UpdateItem(const IResourceInfoPtr& info);
  void RemoveItem(const QString& id);
  int InsertIndex(const TSubsListResourceItem* item) const;

  TScrolledList* FList;
  std::unique_ptr<TResourceListItemForm> FItemForm;
  std::unique_ptr<TAddingItemForm> FAddingItemForm;
  // Weak: the container owns the entries it holds and may go first.
  QPointer<TAddingItem> FAddingItem;
  QHash<QString, QPointer<TSubsListResourceItem>> FItemMap;
  // The highest update count acted on per entry; -1 for a new entry.
  QHash<QString, int> FItemUpdatesMap;
  bool FNewAtTop = false;
};

}  // namespace zefo
