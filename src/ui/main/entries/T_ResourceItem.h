#pragma once
// The entries of the main window's lists: a resource (follow list and
// recently watched variants), the loading placeholder and the adding entry.

#include <QDateTime>
#include <QLabel>
#include <functional>
#include <optional>
#include <vector>

#include "data/ResourceInfo.h"
#include "ui/widgets/ItemPanel.h"

namespace zefo {

class TAnimatedImage;
class TImageButton;
class TImageSwitch;
class TQualityImage;
class TResourceListItemForm;
class TLoadingForm;
class TAddingItemForm;

using TResourceInfoEvent = std::function<void(const IResourceInfoPtr& info)>;

class TResourceItem : public TItemPanel {
  Q_OBJECT
 public:
  TResourceItem(QWidget* root, TResourceListItemForm* form);

  virtual void DoOpen();
  virtual void DoPlay();
  virtual void DoNext();
  virtual void ItemIn();
  virtual void ItemOut();
  // Highlighted exactly when the pointer is over the entry (after the entry
  // moved under a pointer that stood still).
  void RefreshHover();
  // The same for the pointer at `global`: a list reads the pointer once for
  // all its entries (each reading asks the X server), and not at all while
  // the pointer is not over the list (its enter and leave events tell).
  void RefreshHover(const QPoint& global);
  template <class TItem>
  static void RefreshHovers(const std::vector<TItem*>& items) {
    std::optional<QPoint> pointer;
    for (TItem* item : items)
      if (item->isVisible()) {
        if (!pointer) {
          const QWidget* list = item->parentWidget();
          pointer = list && list->underMouse() ? CursorPos() : NoPointer();
        }
        item->RefreshHover(*pointer);
      }
  }
  // A point outside every window.
  static QPoint NoPointer();
  virtual void ApplyEvents();
  virtual void SetData(const IResourceInfoPtr& info);

  void SetFollowed(bool value);
  bool Followed() const { return FFollowed; }
  void FollowSwitchClick();
  IResourceInfoPtr ResInfo() const { return FResInfo; }
  QString ResID;

  TQualityImage* Poster = nullptr;
  TQualityImage* Mask = nullptr;
  QLabel* ResName = nullptr;
  QLabel* Status = nullptr;
  QLabel* Status2 = nullptr;
  TQualityImage* NumBG = nullptr;
  QLabel* Num = nullptr;
  TImageSwitch* Follow = nullptr;
  TImageButton* Play = nullptr;
  TImageButton* Next = nullptr;

  TResourceInfoEvent OnOpen, OnFollow, OnNoFollow, OnPlay, OnNext;
  std::function<void()> OnDblClick;

  // Where the pointer is, in global coordinates: a point far outside every
  // window while the pointer is over none of the client's (then the X
  // server is not asked). Tests set their own.
  static std::function<QPoint()> CursorPos;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool PointerInside() const;
  void ShowPoster(IResourceInfo& info);

  QPixmap FDefaultPoster;  // the template's picture
  bool FFollowed = false;
  IResourceInfoPtr FResInfo;
};

class TSubsListResourceItem : public TResourceItem {
  Q_OBJECT
 public:
  using TResourceItem::TResourceItem;
  void ItemIn() override;
  void ItemOut() override;
  void SetData(const IResourceInfoPtr& info) override;
  void MarkAsRead();
  void RefreshTimeDisplay();
  // Used by the follow list's order.
  int UpdateCount() const;
  // The update time as a number for ordering: earlier is smaller, and a
  // time that does not parse is smallest.
  qint64 UpdateTimeKey() const;
};

class TRecentResourceItem : public TResourceItem {
  Q_OBJECT
 public:
  using TResourceItem::TResourceItem;
  void ItemIn() override;
  void ItemOut() override;
  void SetData(const IResourceInfoPtr& info) override;
};

class TLoadingItem : public TItemPanel {
  Q_OBJECT
 public:
  TLoadingItem(QWidget* root, TLoadingForm* form);
  void SetText(const QString& text);
  TAnimatedImage* FImg = nullptr;
  QLabel* FLabel = nullptr;
};

class TAddingItem : public TItemPanel {
  Q_OBJECT
 public:
  TAddingItem(QWidget* root, TAddingItemForm* form);
  // Makes a click on any part run the entry's click; call after binding it.
  void ApplyEvent();
  std::function<void()> OnClick;

  QLabel* lbl1 = nullptr;
  TQualityImage* Image2 = nullptr;
  QLabel* Label1 = nullptr;
  TQualityImage* img1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Highlight(bool on);
};

// What the entries of a list do, for lists that reuse a few entries for
// many rows: each handler gets the id (and record) the entry shows when the
// event fires.
struct TEntryEvents {
  std::function<void(const QString& id)> OnOpen;  // also a double click
  std::function<void(const QString& id, const IResourceInfoPtr& info)> OnPlay;
  std::function<void(const QString& id)> OnNext;
  TResourceInfoEvent OnFollow;
  std::function<void(const QString& id)> OnCancelFollow;
  std::function<void(TResourceItem* item, const QPoint& globalPos)> OnContextMenu;
};
// Binds a reused entry to the list's handlers; events outlives the entry.
void BindEntryEvents(TResourceItem* item, const TEntryEvents* events);

// The first n characters of an episode text, as the lists show it.
QString ShortEpisode(const QString& episode);

}  // namespace zefo
