/*
 * Builds and lays out the strip showing which site an episode comes from: the current site's logo
 * and name, the count of sources, a switch button, a splitter, and a container of site items.
 * ShowSite fills the top row and ShowSiteCount the count. ShowSiteList lays out one item per site,
 * reusing items kept by site name in FSiteMap until Clear deletes them. Selecting an item clears
 * the others, and clicks go out as SiteClicked.
 */
#include "ui/detail/SiteList.h"

#include "shell/Defines.h"
#include "ui/detail/DetailStyle.h"
#include "ui/detail/FormSiteItem.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"

namespace zefo {
namespace {

constexpr int kHeight = 137;
constexpr int kItemWidth = 220;

}  // namespace

TSiteList::TSiteList(QWidget* parent) : QObject(parent) {
  PanelSiteList = new QWidget(parent);
  PanelSiteList->setObjectName(QStringLiteral("PanelSiteList"));
  PanelSiteList->hide();
  Labe1 = MakeText(PanelSiteList, "Labe1", QStringLiteral("来自"), 13, QColor(0x66, 0x66, 0x66));
  Labe1->move(0, 12);
  ImageCurSite = MakeChild<TQualityImage>(PanelSiteList, "ImageCurSite", {36, 8, 24, 24});
  ImageCurSite->SetStretch(true);
  LabelCurSite = MakeText(PanelSiteList, "LabelCurSite", QString(), 13, kDetailGreen);
  LabelCurSite->move(66, 12);
  LabelSiteCount =
      MakeText(PanelSiteList, "LabelSiteCount", QStringLiteral("等0个源"), 13, QColor(0x99, 0x99, 0x99));
  ButtonSwitchSite = MakeSkinImage(PanelSiteList, "ButtonSwitchSite", {0, 12, 16, 16}, "switch_site");
  ImageSiteSplitter = new QWidget(PanelSiteList);
  ImageSiteSplitter->setObjectName(QStringLiteral("ImageSiteSplitter"));
  FillBackground(ImageSiteSplitter, QColor(0xE4, 0xE8, 0xEC));
  PanelSiteListContainer = new QWidget(PanelSiteList);
  PanelSiteListContainer->setObjectName(QStringLiteral("PanelSiteListContainer"));
}

void TSiteList::Place(QSize panel) {
  // 137 pixels tall, 30 pixels in from each side and 20 pixels above the panel's bottom.
  PanelSiteList->setGeometry(30, panel.height() - kHeight - 20, panel.width() - 60, kHeight);
  ImageSiteSplitter->setGeometry(ImageSiteSplitter->x(), 44, PanelSiteList->width() - ImageSiteSplitter->x(),
                                 1);
  PanelSiteListContainer->setGeometry(0, 56, PanelSiteList->width(), kHeight - 56);
}

bool TSiteList::ShowSite(const QString& code) {
  if (code.isEmpty()) {
    PanelSiteList->hide();
    return true;
  }
  const QPixmap logo = SiteLogo(SiteIndex(code));
  if (!logo.isNull()) ImageCurSite->SetPicture(logo);
  LabelCurSite->setText(SiteDisplayName(code));
  LabelCurSite->adjustSize();
  // The count, the switch button and the splitter follow the name in a chain, so a longer name
  // pushes them all right. They sit 20 and 20 pixels apart, and the splitter starts 50 pixels
  // after the switch button's left edge.
  LabelSiteCount->move(LabelCurSite->geometry().right() + 1 + 20, LabelCurSite->y());
  ButtonSwitchSite->move(LabelSiteCount->geometry().right() + 1 + 20, ButtonSwitchSite->y());
  ImageSiteSplitter->move(ButtonSwitchSite->x() + 50, ImageSiteSplitter->y());
  // Read before show(), so the result tells the caller whether the strip has just appeared.
  const bool wasHidden = !PanelSiteList->isVisibleTo(PanelSiteList->parentWidget());
  PanelSiteList->show();
  // The splitter is stretched to the right edge here only when the strip was already shown.
  if (!wasHidden) ImageSiteSplitter->resize(PanelSiteList->width() - ImageSiteSplitter->x(), 1);
  return wasHidden;
}

// One source or none gives empty text, and %2d pads to two places, so 5 reads "等 5个源".
QString SiteCountText(int count) { return count > 1 ? QString::asprintf("等%2d个源", count) : QString(); }

void TSiteList::ShowSiteCount(int count) {
  LabelSiteCount->setText(SiteCountText(count));
  LabelSiteCount->adjustSize();
}

TSiteItem* TSiteList::MakeItem(const ISiteInfoPtr& site) {
  auto* item = new TSiteItem(PanelSiteList->window(), TSiteItemForm::Instance());
  item->setParent(PanelSiteListContainer);
  item->resize(kItemWidth, 32);
  item->HlColor = QColor(0xE4, 0xE8, 0xEC);
  item->DefTxColor = QColor(0x66, 0x66, 0x66);
  item->OnClick = [this](TSiteItem* it) { emit SiteClicked(it); };
  item->SetData(site);
  return item;
}

// Items sit left to right in 220-pixel slots and wrap to a new 32-pixel row when the next one
// would pass the container's width. At width 500, the third item goes to (0, 32). Sites with null
// info are skipped, and only the item whose name matches `site` is selected.
void TSiteList::ShowSiteList(IEpisodeMgr& mgr, const QString& episode, const QString& site) {
  for (TSiteItem* item : std::as_const(FSiteMap)) item->hide();
  int x = 0, y = 0;
  const int count = mgr.GetEpSitesCount(episode);
  for (int i = 0; i < count; ++i) {
    const ISiteInfoPtr info = mgr.GetEpSite(episode, i);
    if (!info) continue;
    TSiteItem* item = FSiteMap.value(info->GetName());
    if (!item) {
      item = MakeItem(info);
      FSiteMap.insert(info->GetName(), item);
    }
    item->show();
    if (x + kItemWidth > PanelSiteListContainer->width()) {
      y += item->height();
      x = 0;
    }
    item->move(x, y);
    item->OnSelected = [this](TSiteItem* it) { SiteItemSelected(it); };
    item->SetSelected(info->GetName() == site);
    x += item->width();
  }
}

void TSiteList::SiteItemSelected(TSiteItem* item) {
  for (TSiteItem* other : std::as_const(FSiteMap))
    if (other != item && other->Selected()) other->SetSelected(false);
}

void TSiteList::Clear() {
  // Items are deleted here, not just hidden, so the next list builds them anew.
  qDeleteAll(FSiteMap);
  FSiteMap.clear();
}

}  // namespace zefo
