#pragma once
// The play panel's episode selector: every episode of the show, numbered ones
// in rows as the grid has them, dated ones newest first, one a row; rebuilt
// at every play.

#include "data/episodes/EpisodeManager.h"
#include "ui/detail/SelectorPanel.h"

namespace zefo {

class TEpLabel;

class TEpisodeSelector : public TSelectorPanel {
  Q_OBJECT
 public:
  explicit TEpisodeSelector(QWidget* window);

  // `episode` is shown selected.
  void ShowEpSelector(IEpisodeMgr& mgr, bool numbered, const QString& episode);

 signals:
  // A label became selected (the others no longer are), or was clicked.
  void EpSelected(TEpLabel* label);
  void EpClicked(TEpLabel* label);

 private:
  void EpSelectorSelected(TEpLabel* label);
};

}  // namespace zefo
