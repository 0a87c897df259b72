/*
 * Holds the main window's two list pages, the follow list and the recently watched list, inside
 * one wrap widget, with only one page visible at a time. ShowPage sets which page is visible and
 * ActivePage reads that back. A loading entry can be laid over the wrap; it is made on the first
 * ShowLoading and deleted by HideLoading. resizeEvent keeps the wrap, both pages and any loading
 * entry sized to the area.
 */
#include "ui/main/ListArea.h"

#include "ui/main/entries/ListItemTemplates.h"
#include "ui/main/entries/ScrolledList.h"
#include "ui/main/entries/T_ResourceItem.h"

namespace zefo {
namespace {
// Both pages start this far below the wrap's top and are shorter by the same amount: a 300-high
// area gives pages at y 3 that are 297 high.
constexpr int kPageTopMargin = 3;
}

TListArea::TListArea(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("PageControlWrap"));
  Wrap = new QWidget(this);
  Wrap->setObjectName(QStringLiteral("Wrap"));
  WrapFollow = new TScrolledList(Wrap, QStringLiteral("WrapFollow"), QStringLiteral("VScrollBar1"), 0);
  WrapRecent = new TScrolledList(Wrap, QStringLiteral("WrapRecent"), QStringLiteral("VScrollBar2"), 2);
  ShowPage(1);
}

// The entry is deleted here, before FLoadingForm goes, because otherwise Wrap would free the entry
// later and it would outlive the form it was given.
TListArea::~TListArea() { HideLoading(); }

void TListArea::ShowPage(int page) {
  // Any page number other than 2, such as 0 or 3, shows the follow list.
  WrapFollow->setVisible(page != 2);
  WrapRecent->setVisible(page == 2);
}

TScrolledList* TListArea::ActivePage() const {
  // isVisibleTo(this) gives the right answer even while the area itself is still hidden.
  return WrapRecent->isVisibleTo(this) ? WrapRecent : WrapFollow;
}

void TListArea::ShowLoading(const QString& text) {
  if (!FLoadingItem) {
    FLoadingForm = std::make_unique<TLoadingForm>();
    FLoadingItem = new TLoadingItem(this, FLoadingForm.get());
    // Moving it into Wrap puts it over both pages and sizes it with them.
    FLoadingItem->setParent(Wrap);
    FLoadingItem->setGeometry(Wrap->rect());
    FLoadingItem->show();
    FLoadingItem->raise();
  }
  FLoadingItem->SetText(text);
}

void TListArea::HideLoading() {
  // Deleting null does nothing, so HideLoading without an entry has no effect.
  delete FLoadingItem;
  FLoadingItem = nullptr;
}

void TListArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Wrap->setGeometry(rect());
  for (QWidget* page : {static_cast<QWidget*>(WrapFollow), static_cast<QWidget*>(WrapRecent)})
    page->setGeometry(0, kPageTopMargin, Wrap->width(), Wrap->height() - kPageTopMargin);
  if (FLoadingItem) FLoadingItem->setGeometry(Wrap->rect());
}

}  // namespace zefo
