#pragma once
// The detail window: one resource's poster, name, follow switch and summary,
// its episodes by page (numbered shows) or by year and month (dated shows),
// the sites that carry the chosen episode, and the play panel that plays it
// in the embedded web view. The window holds the data flow, the follow
// switch, the frame and the closing; its parts (the episode grid, the site
// list, the play header and the two selectors) are units of their own.

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "data/episodes/EpisodeManager.h"
#include "data/episodes/EpisodePager.h"
#include "shell/Config.h"
#include "ui/common/WebWindows.h"
#include "ui/detail/EpLabel.h"
#include "ui/detail/ImageTab.h"
#include "ui/detail/PlayRules.h"
#include "ui/detail/PlayView.h"

class QLabel;
class QMessageBox;
class QWindow;

namespace zefo {

class TEpisodeGrid;
class TEpisodeSelector;
class TExWebBrower;
class TFollowSwitch;
class TImageButton;
class TImageSwitch;
class TPlayHeader;
class TQualityImage;
class TSiteItem;
class TSiteList;
class TSiteSelector;
class TWindowFrame;

class TDetailForm2 : public QWidget, public IEpListener, public IDetailWindow {
  Q_OBJECT
 public:
  // loginName: the user the watch progress is reported for; makePlayView:
  // the play panel's view, asked for with the first play; viewsHere: the
  // view is drawn by this process (not by the web host into its window).
  TDetailForm2(IResourceManagerPtr resMgr, TIniHelper& ini, std::function<QString()> loginName,
               TMakePlayView makePlayView, bool viewsHere = true, QWidget* parent = nullptr);
  ~TDetailForm2() override;

  // IDetailWindow
  QWidget* Window() override { return this; }
  void SetData(const IResourceInfoPtr& info, const IEpisodeMgrPtr& eps) override;
  void Play(const QString& episode, const QString& site) override;
  void PlayNext(const QString& episode, const QString& site) override;
  void ShowDetailPanel() override;

  // IEpListener
  void OnEpMgrChanged(IEpisodeMgr& mgr) override;

  QString site() const { return FSite; }
  void SetSite(const QString& code);
  QString Episode() const { return FCurEp; }
  void SetEpisode(const QString& key) { FCurEp = key; }
  bool Followed() const { return FFollowed; }
  void SetFollowed(bool value);
  TPlayMode PlayMode() const { return FPlayback ? FPlayback->PlayMode() : pmVideo; }
  void SetPlayMode(TPlayMode mode);
  bool Closing() const { return FClosing; }
  // Runs the platform's move loop for the window; a test records it instead.
  void SetSystemMove(std::function<void(QWindow*)> move);
  bool PlayPanelShown() const;

  // What the window holds (its controls are found by their names).
  const QMap<int, TImageTab*>& Tabs() const;
  const QMap<int, TImageTab*>& MonthTabs() const;
  const QMap<QString, TEpLabel*>& EpLabels() const;
  const QMap<QString, TSiteItem*>& SiteItems() const;
  const QMap<QString, TSiteItem*>& SiteSelectorItems() const;
  const TPager& Pager() const;
  const TDatePager& DatePager() const;
  // The play panel's view and what it is made of; null until the first play.
  IPlayView* PlayView() const { return FPlayback; }
  TExWebBrower* Browser() const { return FPlayback ? FPlayback->Browser() : nullptr; }
  TPlayback* Playback() const { return FPlayback ? FPlayback->Playback() : nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // OnClosed, once.
  void TellClosed();
  void BuildTitleBar();
  void BuildDetailPanel();
  void BuildPlayPanel();
  void KeepOpenGLSurface();
  // The play panel's view, made on first use; false when it cannot be made.
  bool EnsurePlayView();
  void Relayout();
  void PlaceSelectors();
  void InitResInfo(const IResourceInfoPtr& info);
  void FollowClick();
  // Asks before unfollowing; "取消" keeps the follow.
  void AskUnfollow();
  void BackClick();
  // The window's title and caption: the show's name, and the episode after it
  // while one plays.
  void ShowCaption(const QString& episode);
  void ShowSiteList();
  void ShowSiteSelector();
  void ShowEpSelector();
  void EpSelected(TEpLabel* label);
  void epClick(TEpLabel* label);
  void EpSelectorSelected(TEpLabel* label);
  void SiteItemClick(TSiteItem* item);
  void SiteSelectorClick(TSiteItem* item);
  void SelEpClick();
  void SelSiteClick();
  void ReportProgress(const IItemInfoPtr& item);
  void SetOnTop(bool on);
  // Whether a press at pos (the window's coordinates) moves the window.
  bool MovesWindow(QPoint pos) const;

  bool FClosing = false;
  QString FId;
  IResourceManagerPtr FResMgr;
  IEpisodeMgrPtr FEpMgr;
  QString FSite;
  IResourceInfoPtr FResInfo;
  bool FFollowed = false;
  QString FCurEp;
  TMakePlayView FMakePlayView;
  IPlayView* FPlayback = nullptr;
  int FActiveScroll = 0;  // the list the wheel turns: grid, site selector, episode selector
  TConfig FCfg;
  std::function<QString()> FLoginName;
  TPendingPlay FPendingPlay;

  TWindowFrame* FFrame;
  TEpisodeGrid* FGrid;
  TSiteList* FSiteList;
  TPlayHeader* FHeader;
  TSiteSelector* FSiteSelector;
  TEpisodeSelector* FEpSelector;

  QWidget *Image1, *PanelDetail, *Panel3, *PanelPlay;
  QLabel *LabelCaption, *ResName, *Label1, *LabelRegion, *Label2, *LabelClass, *LabelSummary;
  TFollowSwitch* Follow;
  TImageSwitch* LabelLatestEp;
  QPointer<QMessageBox> FUnfollowQuestion;  // open while the user decides
  TQualityImage* Poster;
  TImageButton *ButtonClose, *ButtonMax, *ButtonRestore, *ButtonMin, *ButtonTop, *ButtonCancelTop;
};

}  // namespace zefo
