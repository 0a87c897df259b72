#pragma once
// One pop-up window: a stack of entries of one kind on the common dialog
// frame, at most three shown with a footer telling how many more wait; the
// wheel scrolls through them and the footer opens the whole list. One
// record per resource; an entry leaves when it is opened, ignored or
// followed, and all leave when the user closes the window. Only the newest
// few records have entries (widgets): a feed of thousands would otherwise
// make thousands of them.

#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>

#include "data/ResourceInfo.h"
#include "ui/main/popups/PopupItems.h"
#include "ui/widgets/CommonForm.h"

class QLabel;

namespace zefo {

class TPanel;
class TPanelContainer;
class TQualityImage;

enum TResNotifyType { ntUpdate, ntWish, ntRecommend };

class TPopupForm2 : public TZFCommonForm {
  Q_OBJECT
 public:
  explicit TPopupForm2(QWidget* parent = nullptr);
  ~TPopupForm2() override;

  // Outside a batch the entries follow at once; in one, when it ends.
  void AddItem(const IResourceInfoPtr& info, TResNotifyType kind);
  // Makes the native window and the entries' template of `kind` before
  // the first entry comes, so the first notice only maps a window.
  void Prepare(TResNotifyType kind);
  // The number of records shown (and waiting behind the footer).
  int GetCount() const { return FRecords.size(); }
  // Rows scrolled down from the newest record by the wheel.
  int Scroll() const { return FScroll; }
  void Clear();
  // Suspends the stack's alignment while a batch of changes runs.
  void SetUpdating(bool value);
  bool Updating() const { return FUpdating; }

  // The live entries in the order made, the entry of a resource (null for a
  // record without one), and the followed ones waiting to be destroyed
  // with the window.
  const QList<TItemPanel*>& List() const { return FList; }
  TItemPanel* Entry(const QString& id) const { return FMap.value(id); }
  QList<TItemPanel*> DeleteList() const;
  IResourceInfoPtr Info(const QString& id) const;

  // An update or wish entry was chosen.
  std::function<void(const QString& id)> OnUpdateClick;
  // A recommendation was followed.
  TResourceInfoEvent OnFollowClick;
  // An update entry's ignore: the main window marks the resource read.
  std::function<void(const QString& id)> OnMarkRead;
  // The footer ("还有N条信息") was clicked: the user wants the whole list.
  std::function<void()> OnMoreClick;
  // The window's height changed with its entries (after every change): the
  // handler gives it Wanted() and places it in one step (now or when its
  // batch ends). Without a handler the window resizes where it stands.
  std::function<void()> OnResize;
  // The size the entries ask for.
  QSize Wanted() const { return FWanted; }

  QWidget* ListContainer;
  TPanelContainer* FListContainer;
  TPanel* Panel1;  // the footer
  QLabel* LabelText;
  TQualityImage* ImageUpdate;
  TQualityImage* ImageWish;
  TQualityImage* ImageRecommend;

 protected:
  // The user's close empties the window; the manager then keeps it hidden.
  void CloseButtonAction() override;
  void resizeEvent(QResizeEvent* event) override;
  // The wheel scrolls the stack by rows through the records.
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TRecord {
    IResourceInfoPtr info;
    TResNotifyType kind;
  };

  // Entries for the newest records, then the height and the footer.
  void Refresh();
  void SyncEntries();
  TPopupItem* MakeEntry(const TRecord& record);
  void Relayout();
  void PlaceParts();
  void SetIcon(const TQualityImage* image);
  // The entry goes into the stack at that row and into the list.
  void Insert(TPopupItem* entry, int row);
  void OnEntryClick(TPopupItem* entry);
  void OnEntryIgnore(TPopupItem* entry);
  void OnEntryFollow(const IResourceInfoPtr& info);
  // Out of the stack, the list and the records; destroyed once the event
  // that took it out has returned.
  void TakeOut(TItemPanel* entry);
  // Out of the stack and the list; its record stays.
  void Retire(TItemPanel* entry);
  void ListAdd(TItemPanel* entry);
  void ListRemove(TItemPanel* entry);
  void RemoveInfo(const QString& id);
  void DiscardAll();

  template <class TForm>
  TForm* Template(QPointer<TForm>& slot);

  QList<TItemPanel*> FList;
  QHash<QString, TItemPanel*> FMap;
  QList<QPointer<TItemPanel>> FDeleteList;
  QList<TRecord> FRecords;  // in order of arrival, one per id
  QHash<QString, IResourceInfoPtr> FIndex;
  bool FUpdating = false;
  bool FChanged = false;  // records came during a batch
  int FIconKind = -1;
  int FFooterHeight = 0;
  QSize FWanted;
  // Rows the stack is scrolled down from the newest record, and the wheel
  // turn not yet a whole row.
  int FScroll = 0;
  int FWheelRest = 0;

  QPointer<TUpdateItemForm> FUpdateTemplate;
  QPointer<TWishItemForm> FWishTemplate;
  QPointer<TRecommendItemForm> FRecommendTemplate;
};

}  // namespace zefo
