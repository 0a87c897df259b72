/*
 * Fills the play panel's site selector with the sites that carry an episode, one item per site.
 * Items are kept by site name in FSiteSelMap, so each is built once by MakeItem and reused on
 * later calls. ShowSiteSelector hides every item, then shows and lays out those of the episode.
 * MarkSite moves the selection without relayout, and Clear deletes all items.
 */
#include "ui/detail/SiteSelector.h"

#include "ui/detail/DetailStyle.h"
#include "ui/detail/FormSiteItem.h"
#include "ui/detail/ScrollBox.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {

TSiteSelector::TSiteSelector(QWidget* window)
    : TSelectorPanel(window, "PanelSelSite", "PanelSelSiteContainer", "VScrollBarSelSite", 0) {}

TSiteItem* TSiteSelector::MakeItem(const ISiteInfoPtr& site) {
  auto* item = new TSiteItem(window(), TSiteItemForm::Instance());
  item->setParent(FBox->Content());
  item->resize(FBox->width() - 8, 32);
  item->HlColor = kDetailGreen;
  item->DefTxColor = Qt::white;
  item->HLTxColor = Qt::white;
  const QColor text(0xED, 0xEE, 0xF0);
  if (item->UpdateStatus) {
    SetTextColor(item->UpdateStatus, text);
    item->UpdateStatus->move(item->width() - 20 - item->UpdateStatus->width(), item->UpdateStatus->y());
  }
  if (item->SiteName) SetTextColor(item->SiteName, text);
  item->OnClick = [this](TSiteItem* it) { emit SiteClicked(it); };
  item->SetData(site);
  item->ItemOut();
  return item;
}

void TSiteSelector::ShowSiteSelector(IEpisodeMgr& mgr, const QString& episode, const QString& current) {
  // Hiding all first keeps sites that lack this episode out of sight, since their items stay in
  // the map.
  for (TSiteItem* item : std::as_const(FSiteSelMap)) item->hide();
  int x = 0, y = 0, bottom = 0;
  const int count = mgr.GetEpSitesCount(episode);
  for (int i = 0; i < count; ++i) {
    const ISiteInfoPtr site = mgr.GetEpSite(episode, i);
    if (!site) continue;
    TSiteItem* item = FSiteSelMap.value(site->GetName());
    if (!item) {
      item = MakeItem(site);
      FSiteSelMap.insert(site->GetName(), item);
    }
    item->SetSelected(site->GetName() == current);
    item->show();
    // Items are 8 px narrower than the box, so a box 300 wide gives an item 292 wide, and the next
    // one starts at 292 + 220 > 300, on a new row.
    if (x + 220 > FBox->width()) {
      y += item->height();
      x = 0;
    }
    item->move(x, y);
    x += item->width();
    bottom = qMax(bottom, item->geometry().bottom() + 1);
  }
  // The content is at least as tall as the box, and the bar shows only when the items reach below
  // it.
  FBox->Content()->resize(FBox->width(), qMax(bottom, FBox->height()));
  FBar->setVisible(FBox->height() < bottom);
  FBar->SetMax(bottom);
  FBar->SetPageSize(height());
}

void TSiteSelector::MarkSite(const QString& current) {
  // Only items whose state differs are touched.
  for (auto it = FSiteSelMap.cbegin(); it != FSiteSelMap.cend(); ++it)
    if (it.value()->Selected() != (it.key() == current)) it.value()->SetSelected(it.key() == current);
}

void TSiteSelector::Clear() {
  qDeleteAll(FSiteSelMap);
  FSiteSelMap.clear();
}

}  // namespace zefo
