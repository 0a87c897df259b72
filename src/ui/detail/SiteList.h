#pragma once
// The detail panel's site list: "来自", the current site's logo and name,
// how many sites carry the chosen episode, and one item per site; choosing
// one makes it the site the next episode click plays on.

#include <QMap>
#include <QObject>

#include "data/episodes/EpisodeManager.h"

class QLabel;

namespace zefo {

class TQualityImage;
class TSiteItem;

// What follows the current site's name for an episode on `count` sites:
// "等 3个源" for more than one; nothing for one, which the name already says.
QString SiteCountText(int count);

class TSiteList : public QObject {
  Q_OBJECT
 public:
  explicit TSiteList(QWidget* parent);

  QWidget* Panel() const { return PanelSiteList; }
  // At the bottom of a detail panel of the given size.
  void Place(QSize panel);
  // Shows the site (logo, name) or, for none, hides the list. True when the
  // list came into sight or left it.
  bool ShowSite(const QString& code);
  void ShowSiteCount(int count);
  // The sites of `episode`, the one of `site` selected; items are made once
  // per site and reused.
  void ShowSiteList(IEpisodeMgr& mgr, const QString& episode, const QString& site);
  void Clear();
  const QMap<QString, TSiteItem*>& Items() const { return FSiteMap; }

 signals:
  void SiteClicked(TSiteItem* item);

 private:
  TSiteItem* MakeItem(const ISiteInfoPtr& site);
  void SiteItemSelected(TSiteItem* item);

  QMap<QString, TSiteItem*> FSiteMap;
  QWidget *PanelSiteList, *PanelSiteListContainer, *ImageSiteSplitter, *ButtonSwitchSite;
  QLabel *Labe1, *LabelCurSite, *LabelSiteCount;
  TQualityImage* ImageCurSite;
};

}  // namespace zefo
