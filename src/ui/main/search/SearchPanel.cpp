/*
 * The search panel: a bar with an edit and a close button above a scrolled list of results. Open
 * adds the given sources to FModel, and a source joins FSources only when its id is new, so model
 * indices are also FSources indices. Each text change filters the model into FVisible and sets the
 * row count; the list then asks ShowRow for each slot in view, drawing follow and recent results
 * from separate per-slot pools and using the row after the last result for the library entry.
 * Enter opens the first result or searches the library, and Escape closes the panel.
 */
#include "ui/main/search/SearchPanel.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "ui/main/entries/ListItemTemplates.h"
#include "ui/main/entries/ScrolledList.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

constexpr int kBarHeight = 31;
constexpr int kLineHeight = 2;
constexpr int kCloseSize = 16;

}  // namespace

TSearchPanel::TSearchPanel(QWidget* window)
    : QWidget(window), FItemForm(std::make_unique<TResourceListItemForm>()) {
  setObjectName(QStringLiteral("pnlSearch"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // Widths of 1 are placeholders; resizeEvent gives the real ones.
  pnl1 = MakeChild<QWidget>(this, "pnl1", {0, 0, 1, kBarHeight});
  edtSearch = MakeChild<QLineEdit>(pnl1, "edtSearch", {8, 4, 1, kBarHeight - 8});
  edtSearch->setFrame(false);
  edtSearch->setFont(UiFont(10));
  edtSearch->setPlaceholderText(QStringLiteral("输入节目名称搜索"));
  edtSearch->installEventFilter(this);
  connect(edtSearch, &QLineEdit::textChanged, this, &TSearchPanel::OnTextChanged);
  imgbtnSearchClose = MakeSkinButton(pnl1, "imgbtnSearchClose", "btn_close",
                                     {0, (kBarHeight - kCloseSize) / 2}, {kCloseSize, kCloseSize});
  imgbtnSearchClose->setCursor(Qt::PointingHandCursor);
  connect(imgbtnSearchClose, &TImageButton::Clicked, this, &TSearchPanel::Close);
  shp1 = MakeChild<QWidget>(this, "shp1", {0, kBarHeight, 1, kLineHeight});
  shp1->setAutoFillBackground(true);
  QPalette line = shp1->palette();
  line.setColor(QPalette::Window, QColor(0x2D, 0x3E, 0x50));
  shp1->setPalette(line);
  pnlSearchWrap = MakeChild<QWidget>(this, "pnlSearchWrap", {0, kBarHeight + kLineHeight, 1, 1});
  FList = new TScrolledList(pnlSearchWrap, QStringLiteral("pnl2"), QStringLiteral("vscrlbrSearch"), 2);
  FList->ShowRow = [this](int slot, int row, const QRect& rect) { ShowRow(slot, row, rect); };
  FList->HideSlot = [this](int slot) { HideSlot(slot); };
  connect(FList, &TScrolledList::RowsShown, this, [this] {
    std::vector<TResourceItem*> items(FFollowSlots.begin(), FFollowSlots.end());
    items.insert(items.end(), FRecentSlots.begin(), FRecentSlots.end());
    TResourceItem::RefreshHovers(items);
  });
  // The panel stays hidden until Open places it.
  hide();
}

TSearchPanel::~TSearchPanel() = default;

void TSearchPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pnl1->resize(width(), kBarHeight);
  // The close button sits 8 px from the right edge and the edit ends 8 px before it; at width 300
  // the button is at x 276 and the edit is 260 wide.
  imgbtnSearchClose->move(width() - kCloseSize - 8, imgbtnSearchClose->y());
  edtSearch->resize(imgbtnSearchClose->x() - 8 - edtSearch->x(), edtSearch->height());
  shp1->resize(width(), kLineHeight);
  pnlSearchWrap->setGeometry(0, kBarHeight + kLineHeight, width(),
                             qMax(0, height() - kBarHeight - kLineHeight));
  FList->setGeometry(pnlSearchWrap->rect());
}

void TSearchPanel::Open(const QRect& geometry, const std::vector<TSource>& sources) {
  edtSearch->clear();
  setGeometry(geometry);
  show();
  raise();
  // The library entry is made once, on the first Open.
  if (!FSearchItem) {
    // The library entry: the adding entry with its second picture.
    FAddingItemForm = std::make_unique<TAddingItemForm>();
    FSearchItem = new TAddingItem(FList, FAddingItemForm.get());
    FSearchItem->setParent(FList);
    FSearchItem->Label1->resize(200, FSearchItem->Label1->height());
    FSearchItem->lbl1->setText(QStringLiteral("没找到？"));
    FSearchItem->Image2->SetPicture(FSearchItem->img1->Picture());
    FSearchItem->OnClick = [this] {
      if (OnSearchInLibrary) OnSearchInLibrary(LibrarySearchText());
    };
    FSearchItem->ApplyEvent();
    FSearchItem->hide();
  }
  for (const TSource& source : sources) {
    // Names and pinyin forms are worked out here, once per resource.
    if (source.info && FModel.Add(source.info->GetResID(), source.info->GetResName()))
      FSources.push_back(source);
  }
  // Filtering again after the sources are added, since clearing the edit ran the filter, if at
  // all, on the old sources.
  OnTextChanged(edtSearch->text());
  edtSearch->setFocus();
}

void TSearchPanel::Close() { hide(); }

void TSearchPanel::Clear() {
  hide();
  FModel.Clear();
  FSources.clear();
  FVisible.clear();
  FList->SetRowCount(0);
}

void TSearchPanel::OnTextChanged(const QString& text) {
  // Kept for LibrarySearchText, which builds the library's keyword from it.
  FKeyword = text;
  FVisible = FModel.Filter(text);
  LayoutSearch();
}

void TSearchPanel::LayoutSearch() {
  if (FSearchItem) {
    FSearchItem->Label1->setText(QStringLiteral("去资源库搜索 ") + edtSearch->text());
    // With no text there is no row for the library entry, so nothing else would hide it.
    if (edtSearch->text().isEmpty()) FSearchItem->hide();
  }
  // The library entry is the row after the last result.
  const bool offer = FSearchItem && !edtSearch->text().isEmpty();
  FList->SetRowCount(static_cast<int>(FVisible.size()) + (offer ? 1 : 0));
}

void TSearchPanel::Wheel(int delta) { FList->Wheel(delta); }

template <class T>
T* TSearchPanel::SlotItem(std::vector<T*>& pool, int slot) {
  while (static_cast<int>(pool.size()) <= slot) {
    auto* item = new T(FList, FItemForm.get());
    item->setParent(FList);
    BindEntryEvents(item, &Events);
    item->hide();
    pool.push_back(item);
    FList->ScrollBar()->raise();
  }
  return pool[static_cast<size_t>(slot)];
}

void TSearchPanel::ShowRow(int slot, int row, const QRect& rect) {
  if (row >= static_cast<int>(FVisible.size())) {
    // Everything else in this slot is hidden; the library entry keeps its own height, not the
    // row's.
    HideSlot(slot, FSearchItem);
    if (FSearchItem) {
      FSearchItem->setGeometry(rect.x(), rect.y(), rect.width(), FSearchItem->height());
      FSearchItem->show();
      // Remembered so hiding this slot later hides the library entry too.
      FSearchItemSlot = slot;
    }
    return;
  }
  const TSource& source = FSources[static_cast<size_t>(FVisible[static_cast<size_t>(row)])];
  TResourceItem* item;
  if (source.recent)
    item = SlotItem(FRecentSlots, slot);
  else
    item = SlotItem(FFollowSlots, slot);
  // The entry that stays in its slot is not hidden and shown again (that
  // repaints it whole); only what else stood there goes.
  HideSlot(slot, item);
  item->SetData(source.info);
  // Follow sources always show as followed; recent ones ask IsFollowed, and show as not followed
  // without it.
  const bool followed = !source.recent || (IsFollowed && IsFollowed(source.info->GetResID()));
  if (item->Followed() != followed) item->SetFollowed(followed);
  item->setGeometry(rect);
  item->show();
}

// Hides whatever entries stand in the slot, in either pool and the library entry, except keep.
void TSearchPanel::HideSlot(int slot, const QWidget* keep) {
  const auto size = static_cast<size_t>(slot);
  if (size < FFollowSlots.size() && FFollowSlots[size] != keep) FFollowSlots[size]->hide();
  if (size < FRecentSlots.size() && FRecentSlots[size] != keep) FRecentSlots[size]->hide();
  if (slot == FSearchItemSlot && FSearchItem != keep) {
    if (FSearchItem) FSearchItem->hide();
    // The library entry no longer belongs to any slot.
    FSearchItemSlot = -1;
  }
}

QStringList TSearchPanel::VisibleIds() const {
  QStringList ids;
  for (int index : FVisible) ids << FModel.Entry(index).id;
  return ids;
}

QString TSearchPanel::LibrarySearchText() const {
  QStringList names;
  for (int index : FVisible) {
    // FVisible holds model indices, which match FSources positions because both grow together in
    // Open.
    const IResourceInfoPtr& info = FSources[static_cast<size_t>(index)].info;
    names << info->GetResName();
  }
  return LibraryKeyword(FKeyword, names);
}

TResourceItem* TSearchPanel::Item(const QString& id) const {
  for (TResourceItem* item : FFollowSlots)
    if (item->isVisibleTo(FList) && item->ResID == id) return item;
  for (TResourceItem* item : FRecentSlots)
    if (item->isVisibleTo(FList) && item->ResID == id) return item;
  return nullptr;
}

void TSearchPanel::OnEnter() {
  // The result shown first opens; without one, the library searches.
  if (!FVisible.empty()) {
    // The first result's id goes to the entries' open handler.
    if (Events.OnOpen) Events.OnOpen(FModel.Entry(FVisible.front()).id);
  } else if (FSearchItem && FSearchItem->OnClick) {
    FSearchItem->OnClick();
  }
}

bool TSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtSearch && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return, Enter and Escape are consumed here; every other key reaches the edit.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OnEnter();
      return true;
    }
    if (key == Qt::Key_Escape) {
      Close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zefo
