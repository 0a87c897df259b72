#pragma once
// The menu of a list entry: "取消关注" (or "关注" for a resource not
// followed) and "查看详情" (not for a resource that is not out yet).

#include <QMenu>
#include <QPointer>
#include <functional>

#include "data/ResourceInfo.h"

namespace zefo {

class TResourceItem;

class TEntryMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TEntryMenu(QWidget* parent);

  // Prepares the menu for the entry (OnItemContextPopup) and shows it.
  void PopupFor(TResourceItem* item, const QPoint& globalPos);
  // Prepares the menu for the entry without showing it.
  void Prepare(TResourceItem* item);

  std::function<bool(const QString& id)> IsFollowed;
  std::function<void(const IResourceInfoPtr& info)> OnFollow;
  std::function<void(const QString& id)> OnCancelFollow;
  std::function<void(const QString& id)> OnOpen;

  QAction* N4 = nullptr;
  QAction* N5 = nullptr;

 private:
  void NofollowClick();
  void ViewDetailClick();

  QPointer<TResourceItem> FContextItem;
};

}  // namespace zefo
