#pragma once
// The play panel's site selector: the sites that carry the current episode,
// one a row; a click plays the episode there.

#include <QMap>

#include "data/episodes/EpisodeManager.h"
#include "ui/detail/SelectorPanel.h"

namespace zefo {

class TSiteItem;

class TSiteSelector : public TSelectorPanel {
  Q_OBJECT
 public:
  explicit TSiteSelector(QWidget* window);

  // The sites of `episode`, the `current` one marked; items are made once
  // per site and reused.
  void ShowSiteSelector(IEpisodeMgr& mgr, const QString& episode, const QString& current);
  // Marks the site played now, and only it.
  void MarkSite(const QString& current);
  void Clear();
  const QMap<QString, TSiteItem*>& Items() const { return FSiteSelMap; }

 signals:
  void SiteClicked(TSiteItem* item);

 private:
  TSiteItem* MakeItem(const ISiteInfoPtr& site);

  QMap<QString, TSiteItem*> FSiteSelMap;
};

}  // namespace zefo
