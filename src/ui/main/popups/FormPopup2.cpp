#include "ui/main/popups/FormPopup2.h"

#include <QBackingStore>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "ui/main/popups/PopupLayout.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/PanelGroup.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

// Below the frame's title bar.
constexpr int kListTop = 30;

}  // namespace

TPopupForm2::TPopupForm2(QWidget* parent) : TZFCommonForm(parent) {
  setObjectName(QStringLiteral("PopupForm2"));
  // Always on top, no taskbar button, and showing never takes the focus
  // from what the user is doing. A notice stands exactly where it is put:
  // window managers place managed windows as they see fit (weston's XWayland
  // puts a new one at its top left), so this one is not managed, as
  // notification windows are; it needs no keyboard.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
  setAttribute(Qt::WA_ShowWithoutActivating);
  FButtonMin->hide();
  FButtonMax->hide();
  FButtonRestore->hide();
  SetUpDialog(QSize(kPopupWidth, kPopupChromeHeight));
  FWanted = size();

  ListContainer = MakeChild<QWidget>(this, "ListContainer", {1, kListTop, kPopupWidth - 2, 0});
  FListContainer = new TPanelContainer(ListContainer);
  FListContainer->setObjectName(QStringLiteral("FListContainer"));

  Panel1 = MakeChild<TPanel>(this, "Panel1", {1, 0, kPopupWidth - 2, kPopupFooterHeight - 1});
  Panel1->SetParentBackground(false);
  Panel1->SetColor(QColor(0xF5, 0xF5, 0xF5));
  LabelText = MakeChild<QLabel>(Panel1, "LabelText", Panel1->rect());
  LabelText->setAlignment(Qt::AlignCenter);
  StyleLabel(LabelText, 12, "#666666");
  Panel1->hide();
  Panel1->setCursor(Qt::PointingHandCursor);
  Panel1->installEventFilter(this);
  LabelText->installEventFilter(this);

  ImageUpdate = MakeSkinImage(this, "ImageUpdate", {0, 0, 16, 16}, "popup_update");
  ImageWish = MakeSkinImage(this, "ImageWish", {0, 0, 16, 16}, "popup_wish");
  ImageRecommend = MakeSkinImage(this, "ImageRecommend", {0, 0, 16, 16}, "popup_recommend");
  for (QWidget* w : {ImageUpdate, ImageWish, ImageRecommend}) w->hide();

  PlaceParts();
}

TPopupForm2::~TPopupForm2() {
  // Nothing that goes with the window reaches the manager any more.
  OnResize = nullptr;
}

template <class TForm>
TForm* TPopupForm2::Template(QPointer<TForm>& slot) {
  // Hidden windows of this one, made when the first entry of their kind
  // comes, gone with the window.
  if (!slot) slot = new TForm(this);
  return slot;
}

void TPopupForm2::SetIcon(const TQualityImage* image) {
  Icon()->SetPicture(image->Picture());
  setWindowIcon(QIcon(image->Picture()));
}

void TPopupForm2::Prepare(TResNotifyType kind) {
  winId();
  // What the first showing would ask the X server for, a round trip each,
  // while the user waits for the notice: the frame around the window (none:
  // it is not managed), and the shared memory its pixels go through, made
  // for the size of a first notice (one entry).
  if (QWindow* window = windowHandle()) (void)window->frameMargins();
  if (QBackingStore* store = backingStore()) store->resize(QSize(kPopupWidth, PopupHeightsFor(1).window));
  // The fonts of the texts are not opened ahead: a bold CJK face and the
  // glyph caches would stay in memory all day for milliseconds at the
  // first notice.
  switch (kind) {
    case ntUpdate:
      Template(FUpdateTemplate);
      break;
    case ntWish:
      Template(FWishTemplate);
      break;
    case ntRecommend:
      Template(FRecommendTemplate);
      break;
  }
}

void TPopupForm2::AddItem(const IResourceInfoPtr& info, TResNotifyType kind) {
  if (!info) return;
  // One record per resource: a second report leaves the first one's texts.
  const QString id = info->GetResID();
  if (!FIndex.contains(id)) {
    FRecords.append({info, kind});
    FIndex.insert(id, info);
    // A stack scrolled down keeps showing the rows the user scrolled to.
    if (FScroll > 0) ++FScroll;
    if (FIconKind != kind) {
      FIconKind = kind;
      SetIcon(kind == ntUpdate ? ImageUpdate : kind == ntWish ? ImageWish : ImageRecommend);
    }
  }
  if (FUpdating) {
    FChanged = true;
    return;
  }
  Refresh();
}

void TPopupForm2::Refresh() {
  SyncEntries();
  Relayout();
}

void TPopupForm2::SyncEntries() {
  const int count = int(FRecords.size());
  FScroll = std::clamp(FScroll, 0, qMax(0, count - kPopupVisibleRows));
  const int newest = count - 1 - FScroll;                     // the record on the top row
  const int first = qMax(0, newest + 1 - kPopupLiveEntries);  // the oldest record with an entry
  QSet<QString> wanted;
  for (int i = first; i <= newest; ++i) wanted.insert(FRecords[i].info->GetResID());
  for (TItemPanel* entry : QList<TItemPanel*>(FList)) {
    const auto* item = qobject_cast<TPopupItem*>(entry);
    if (!item || !wanted.contains(item->ResID)) Retire(entry);
  }
  // Newest on top; the entries already made are in that order.
  for (int i = newest, row = 0; i >= first; --i, ++row)
    if (!FMap.contains(FRecords[i].info->GetResID())) Insert(MakeEntry(FRecords[i]), row);
}

TPopupItem* TPopupForm2::MakeEntry(const TRecord& record) {
  switch (record.kind) {
    case ntUpdate: {
      auto* entry = new TUpdateItem(this, Template(FUpdateTemplate));
      entry->SetData(record.info);
      entry->OnClick = [this, entry] { OnEntryClick(entry); };
      entry->OnDblClick = entry->OnClick;
      entry->OnMarkRead = [this](const QString& id) {
        if (OnMarkRead) OnMarkRead(id);
      };
      entry->OnIgnore = [this, entry] { OnEntryIgnore(entry); };
      entry->ApplyEvent();
      return entry;
    }
    case ntWish: {
      auto* entry = new TWishItem(this, Template(FWishTemplate));
      entry->SetData(record.info);
      entry->OnClick = [this, entry] { OnEntryClick(entry); };
      entry->ApplyEvent();
      return entry;
    }
    case ntRecommend:
      break;
  }
  auto* entry = new TRecommendItem(this, Template(FRecommendTemplate));
  entry->SetData(record.info);
  entry->OnFollow = [this](const IResourceInfoPtr& info) { OnEntryFollow(info); };
  entry->ApplyEvent();
  return entry;
}

void TPopupForm2::Insert(TPopupItem* entry, int row) {
  entry->resize(ListContainer->width(), entry->height());
  FListContainer->Insert(row, entry);
  ListAdd(entry);
}

void TPopupForm2::Relayout() {
  const TPopupHeights h = PopupHeightsFor(GetCount());
  if (h.footer > 0) LabelText->setText(h.footerText);
  FFooterHeight = h.footer;
  Panel1->setVisible(h.footer > 0);
  // Size and place change in one step: a shown window resized where it
  // stands and then moved is drawn twice. A hidden window gets its resize
  // event only when shown, so the parts are placed here.
  FWanted = QSize(kPopupWidth, h.window);
  if (OnResize)
    OnResize();
  else if (size() != FWanted)
    resize(FWanted);
  PlaceParts();
}

void TPopupForm2::PlaceParts() {
  const int listHeight = qMax(0, height() - kListTop - FFooterHeight - 1);
  ListContainer->setGeometry(1, kListTop, width() - 2, listHeight);
  FListContainer->setGeometry(ListContainer->rect());
  // The footer leaves the frame's bottom line visible.
  Panel1->setGeometry(1, height() - FFooterHeight, width() - 2, qMax(0, FFooterHeight - 1));
  LabelText->setGeometry(Panel1->rect());
}

void TPopupForm2::resizeEvent(QResizeEvent* event) {
  TZFCommonForm::resizeEvent(event);
  PlaceParts();
}

void TPopupForm2::wheelEvent(QWheelEvent* event) {
  event->accept();
  FWheelRest += event->angleDelta().y();
  // One notch (120) a row; a touchpad's small steps add up to one.
  const int rows = FWheelRest / 120;
  if (rows == 0) return;
  FWheelRest -= rows * 120;
  const int before = FScroll;
  FScroll = std::clamp(FScroll - rows, 0, qMax(0, GetCount() - kPopupVisibleRows));
  if (FScroll != before) Refresh();
}

bool TPopupForm2::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == Panel1 || watched == LabelText) && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (OnMoreClick) OnMoreClick();
    return true;
  }
  return TZFCommonForm::eventFilter(watched, event);
}

void TPopupForm2::OnEntryClick(TPopupItem* entry) {
  if (OnUpdateClick) {
    const QString id = entry->ResID;
    OnUpdateClick(id);
    // The handler may have emptied the window already.
    if (FList.contains(entry)) TakeOut(entry);
  }
  Refresh();
}

void TPopupForm2::OnEntryIgnore(TPopupItem* entry) {
  if (FList.contains(entry)) TakeOut(entry);
  Refresh();
}

void TPopupForm2::OnEntryFollow(const IResourceInfoPtr& info) {
  if (!OnFollowClick || !info) return;
  const QString id = info->GetResID();
  OnFollowClick(info);
  if (TItemPanel* entry = FMap.value(id)) {
    // The switch that was clicked belongs to the entry: it is parked,
    // hidden, and destroyed with the window.
    FListContainer->Remove(entry);
    entry->setParent(this);
    entry->resize(entry->width(), 0);
    entry->hide();
    FDeleteList << entry;
    ListRemove(entry);
  }
  RemoveInfo(id);
  Refresh();
}

void TPopupForm2::TakeOut(TItemPanel* entry) {
  const QString id = FMap.key(entry);
  Retire(entry);
  RemoveInfo(id);
}

void TPopupForm2::Retire(TItemPanel* entry) {
  FListContainer->Remove(entry);
  ListRemove(entry);
  // Maybe still under its own event: it goes once the event has returned,
  // and with the window if that goes first.
  entry->setParent(this);
  entry->hide();
  entry->deleteLater();
}

void TPopupForm2::ListAdd(TItemPanel* entry) {
  FList << entry;
  if (auto* item = qobject_cast<TPopupItem*>(entry)) FMap.insert(item->ResID, entry);
}

void TPopupForm2::ListRemove(TItemPanel* entry) {
  FList.removeOne(entry);
  for (auto it = FMap.begin(); it != FMap.end();) {
    if (it.value() == entry)
      it = FMap.erase(it);
    else
      ++it;
  }
}

void TPopupForm2::RemoveInfo(const QString& id) {
  if (!FIndex.remove(id)) return;
  FRecords.erase(std::find_if(FRecords.begin(), FRecords.end(),
                              [&](const TRecord& r) { return r.info->GetResID() == id; }));
}

IResourceInfoPtr TPopupForm2::Info(const QString& id) const { return FIndex.value(id); }

QList<TItemPanel*> TPopupForm2::DeleteList() const {
  QList<TItemPanel*> out;
  for (const QPointer<TItemPanel>& p : FDeleteList)
    if (p) out << p.data();
  return out;
}

void TPopupForm2::DiscardAll() {
  const QList<TItemPanel*> entries = FList;
  FScroll = 0;
  FWheelRest = 0;
  FListContainer->Clear();
  FList.clear();
  FMap.clear();
  FRecords.clear();
  FIndex.clear();
  for (TItemPanel* entry : entries) {
    entry->setParent(this);
    entry->hide();
    entry->deleteLater();
  }
}

void TPopupForm2::CloseButtonAction() {
  DiscardAll();
  Relayout();
}

void TPopupForm2::Clear() {
  DiscardAll();
  for (const QPointer<TItemPanel>& p : FDeleteList)
    if (p) p->deleteLater();
  FDeleteList.clear();
  FUpdating = false;
  FListContainer->SetSuppressAlign(false);
  Relayout();
}

void TPopupForm2::SetUpdating(bool value) {
  if (value == FUpdating) return;
  FUpdating = value;
  FListContainer->SetSuppressAlign(value);
  if (value) return;
  FListContainer->ReAlignFrom(0);
  if (FChanged) {
    FChanged = false;
    Refresh();
  }
}

}  // namespace zefo
