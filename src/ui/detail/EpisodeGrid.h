#pragma once
// The episode area of the detail panel: the page tabs of a numbered show or
// the year and month tabs of a dated one, the grid of episode labels of the
// chosen page or month with its scroll bar, and the states that stand in
// for the grid (loading, error with "重试", no resource with "点击反馈").

#include <QMap>
#include <QObject>
#include <functional>

#include "data/ResourceInfo.h"
#include "data/episodes/EpisodeManager.h"
#include "data/episodes/EpisodePager.h"

class QLabel;

namespace zefo {

class TAnimatedImage;
class TEpLabel;
class TImageSwitch;
class TImageTab;
class TLinkLabel;
class TQualityImage;
class TScrollBox;
class TVScrollBar;

class TEpisodeGrid : public QObject {
  Q_OBJECT
 public:
  // The page and year tabs stand in a row on `tabRow`; the month tabs, the
  // grid and the state indicators in the episode list made on `parent`.
  // `episode` tells the window's current episode: while it is empty, the
  // first label shown is selected.
  TEpisodeGrid(QWidget* tabRow, QWidget* parent, std::function<QString()> episode);

  void SetSource(const IResourceInfoPtr& info, const IEpisodeMgrPtr& mgr);
  // Numbered shows are paged, dated ones go by year and month.
  bool Numbered() const;

  QWidget* Panel() const { return PanelEpList; }
  TScrollBox* Box() const { return PanelEpListContainer; }
  void SetGeometry(const QRect& geometry);

  // Loading on: the indicators hidden and the animation running.
  void ShowLoading(bool on);
  enum TIndicator { inNone, inError, inNoResource };
  void ShowIndicator(TIndicator indicator);

  // Another resource: the month row hidden, every tab and label destroyed,
  // the pagers reset, no indicator.
  void Clear();
  void DestroyTabs();
  void ShowPageTabs();
  // With fresh tabs: the page of the last played episode (numbered), or the
  // latest year (dated), selected and shown.
  void SelectStartTab();
  void ShowMonthTabs();
  void ShowEpisodes();
  void UpdateEpListScroll();
  // Deselects every grid label but `label`.
  void DeselectOthers(const TEpLabel* label);

  TEpLabel* Label(const QString& key) const { return FEpMap.value(key); }
  const QMap<int, TImageTab*>& Tabs() const { return FTabMap; }
  const QMap<int, TImageTab*>& MonthTabs() const { return FMonthMap; }
  const QMap<QString, TEpLabel*>& EpLabels() const { return FEpMap; }
  const TPager& Pager() const { return FPager; }
  const TDatePager& DatePager() const { return FDatePager; }

 signals:
  // A label became selected, or was clicked.
  void EpSelected(TEpLabel* label);
  void EpClicked(TEpLabel* label);

 private:
  void BuildIndicators();
  void Layout();
  void PlaceIndicators();
  TImageTab* MakeTab(QWidget* parent, bool month);
  void PageTabSelected(TImageTab* tab);
  void YearTabSelected(TImageTab* tab);
  void MonthTabSelected(TImageTab* tab);
  TEpLabel* GridLabel(const QString& key, bool dated);
  void PlaceLabel(TEpLabel* label, int& x, int& y, int width);

  std::function<QString()> FEpisode;
  IResourceInfoPtr FResInfo;
  IEpisodeMgrPtr FEpMgr;
  TPager FPager;
  TDatePager FDatePager;
  QMap<QString, TEpLabel*> FEpMap;
  QMap<int, TImageTab*> FTabMap;
  QMap<int, TImageTab*> FMonthMap;

  QWidget* FTabRow;
  QWidget *PanelEpList, *PanelMonth;
  TScrollBox* PanelEpListContainer;
  TVScrollBar* VScrollBarEpPage;
  TImageSwitch *ImageSwitch1, *ImageSwitchMonth;  // the tabs' style templates
  TAnimatedImage* ImageLoading;
  TQualityImage* ImageNoRes;
  QLabel *LabelNoRes1, *LabelError1;
  TLinkLabel *LabelNoRes2, *LabelError2;
};

}  // namespace zefo
