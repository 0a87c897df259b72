#include "ui/main/FollowListView.h"

#include <QEvent>
#include <QFile>
#include <QPixmap>

#include "shell/CommonLog.h"
#include "ui/main/FollowListOrder.h"
#include "ui/main/ListItemTemplates.h"
#include "ui/main/ScrolledList.h"
#include "ui/widgets/PanelGroup.h"
#include "ui/widgets/QualityImage.h"

namespace zefo {

TFollowListView::TFollowListView(TScrolledList* list)
    : QObject(list), FList(list), FItemForm(std::make_unique<TResourceListItemForm>()) {}

TFollowListView::~TFollowListView() {
  // Entries outside a container have no parent.
  for (const QPointer<TSubsListResourceItem>& item : FItemMap) delete item.data();
  delete FAddingItem.data();
}

void TFollowListView::Apply(const std::vector<TCollectionChange>& changes,
                            const IResourceManager& followList) {
  TPanelContainer* container = FList->Container();
  container->SetSuppressAlign(true);
  const auto time = [&](const QString& id) -> std::optional<QString> {
    const IResourceInfoPtr info = followList.GetItem(id);
    return info ? std::optional<QString>(info->GetUpdateTime()) : std::nullopt;
  };
  for (const TCollectionChange& change : OrderBatch(changes, time)) {
    if (change.second == cnkRemoved) {
      RemoveItem(change.first);
    } else if (const IResourceInfoPtr info = followList.GetItem(change.first)) {
      if (change.second == cnkAdded)
        AddItem(info);
      else
        UpdateItem(info);
    }
  }
  container->SetSuppressAlign(false);
  container->ReAlignFrom(0);
}

void TFollowListView::EnsureAddingItem(std::function<void()> onClick) {
  if (FAddingItemForm) return;
  FAddingItemForm = std::make_unique<TAddingItemForm>();
  FAddingItem = new TAddingItem(FList, FAddingItemForm.get());
  FAddingItem->OnClick = std::move(onClick);
  FAddingItem->ApplyEvent();
  FAddingItem->resize(FList->Container()->width(), FAddingItem->height());
  FList->Container()->Insert(0, FAddingItem);
}

int TFollowListView::InsertIndex(const TSubsListResourceItem* item) const {
  const auto key = [](const TSubsListResourceItem* entry) {
    const IResourceInfoPtr info = entry->ResInfo();
    return TOrderKey{entry->UpdateTimeKey(), entry->UpdateCount() != 0,
                     info && info->GetPlayStatus() == psNotReleased};
  };
  std::vector<TOrderKey> entries;
  entries.reserve(static_cast<size_t>(FItemMap.size()));
  for (QWidget* w : FList->Container()->Items())
    if (auto* other = qobject_cast<TSubsListResourceItem*>(w); other && other != item)
      entries.push_back(key(other));
  return FindInsertIndex(entries, key(item));
}

void TFollowListView::AddItem(const IResourceInfoPtr& info) {
  const QString id = info->GetResID();
  if (FItemMap.contains(id)) return;
  auto* item = new TSubsListResourceItem(FList, FItemForm.get());
  item->resize(FList->width(), item->height());
  item->SetData(info);
  item->OnOpen = [this, id](const IResourceInfoPtr&) {
    if (OnOpen) OnOpen(id);
  };
  item->OnPlay = [this, id](const IResourceInfoPtr& r) {
    if (OnPlay) OnPlay(id, r);
  };
  item->OnNext = [this, id](const IResourceInfoPtr&) {
    if (OnNext) OnNext(id);
  };
  item->SetFollowed(true);
  FItemMap.insert(id, item);
  FItemUpdatesMap.insert(id, -1);
  FList->Container()->Insert(FNewAtTop ? 0 : InsertIndex(item), item);
  item->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(item, &QWidget::customContextMenuRequested, this, [this, item](const QPoint& pos) {
    if (OnContextMenu) OnContextMenu(item, item->mapToGlobal(pos));
  });
  item->installEventFilter(this);
}

void TFollowListView::UpdateItem(const IResourceInfoPtr& info) {
  const QString id = info->GetResID();
  TSubsListResourceItem* item = FItemMap.value(id).data();
  if (!item) return;
  const QString posterFile = info->GetPosterFile();
  const bool hasPoster = !posterFile.isEmpty() && QFile::exists(posterFile);
  if (hasPoster) {
    const QPixmap picture(posterFile);
    if (picture.isNull())
      LogError(QStringLiteral("LoadImage Error: ") + id);
    else
      item->Poster->SetPicture(picture);
  }
  if (info->GetUpdateCount() > 0) {
    TPanelContainer* container = FList->Container();
    container->Move(container->IndexOf(item), 0);
    const bool raised = FItemUpdatesMap.value(id, -1) < info->GetUpdateCount();
    if (raised) FItemUpdatesMap.insert(id, info->GetUpdateCount());
    if (OnUnread) OnUnread(info, hasPoster, raised);
  }
  item->SetData(info);
}

void TFollowListView::RemoveItem(const QString& id) {
  if (TSubsListResourceItem* item = FItemMap.take(id).data()) {
    FList->Container()->Remove(item);
    item->deleteLater();
  }
  FItemUpdatesMap.remove(id);
}

bool TFollowListView::MarkRead(const QString& id) {
  TSubsListResourceItem* item = FItemMap.value(id).data();
  if (!item) return false;
  item->MarkAsRead();
  return true;
}

void TFollowListView::RefreshTimeDisplays() {
  for (const QPointer<TSubsListResourceItem>& item : FItemMap) item->RefreshTimeDisplay();
}

void TFollowListView::Clear() {
  TPanelContainer* container = FList->Container();
  for (const QPointer<TSubsListResourceItem>& item : FItemMap) {
    container->Remove(item);
    delete item.data();
  }
  FItemMap.clear();
  FItemUpdatesMap.clear();
  container->Clear();
  delete FAddingItem.data();
  FAddingItemForm.reset();
}

bool TFollowListView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick)
    if (auto* item = qobject_cast<TSubsListResourceItem*>(watched); item && OnOpen) OnOpen(item->ResID);
  return QObject::eventFilter(watched, event);
}

}  // namespace zefo
