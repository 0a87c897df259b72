/*
 * Context menu for a resource entry. Prepare records the item, names the follow action by its
 * state and disables details for unreleased entries. The actions act through optional callbacks.
 */
#include "ui/main/EntryMenu.h"

#include "ui/main/entries/T_ResourceItem.h"

namespace zefo {

TEntryMenu::TEntryMenu(QWidget* parent) : QMenu(parent) {
  setObjectName(QStringLiteral("JvMenuResList"));
  N4 = addAction(QStringLiteral("取消关注"), this, &TEntryMenu::NofollowClick);
  N5 = addAction(QStringLiteral("查看详情"), this, &TEntryMenu::ViewDetailClick);
}

void TEntryMenu::Prepare(TResourceItem* item) {
  FContextItem = item;
  const bool followed = IsFollowed && IsFollowed(item->ResID);
  N4->setText(followed ? QStringLiteral("取消关注") : QStringLiteral("关注"));
  N5->setEnabled(!(item->ResInfo() && item->ResInfo()->GetPlayStatus() == psNotReleased));
}

void TEntryMenu::PopupFor(TResourceItem* item, const QPoint& globalPos) {
  Prepare(item);
  popup(globalPos);
}

void TEntryMenu::NofollowClick() {
  if (!FContextItem) return;
  // A QPointer, because a callback may delete the entry; each later use checks it.
  const QPointer<TResourceItem> item = FContextItem;
  if (IsFollowed && IsFollowed(item->ResID)) {
    if (OnCancelFollow) OnCancelFollow(item->ResID);
    // Stopping to follow may have taken the entry away.
    if (item) item->SetFollowed(false);
  } else {
    // Following passes the whole resource info, not just its id.
    if (OnFollow) OnFollow(item->ResInfo());
    if (item) item->SetFollowed(true);
  }
}

void TEntryMenu::ViewDetailClick() {
  if (FContextItem && OnOpen) OnOpen(FContextItem->ResID);
}

}  // namespace zefo
