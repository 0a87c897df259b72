#pragma once
// The detail window: one resource's poster, name, follow switch and summary,
// its episodes by page (numbered shows) or by year and month (dated shows),
// the sites that carry the chosen episode, and the play panel that plays it
// in the embedded web view.

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "data/episodes/EpisodeManager.h"
#include "data/episodes/EpisodePager.h"
#include "shell/Config.h"
#include "ui/common/WebWindows.h"
#include "ui/detail/PlayRules.h"
#include "ui/detail/Playback.h"
#include "ui/widgets/ColoredLabel.h"
#include "ui/widgets/ImageSwitch.h"

class QLabel;
class QTimer;
class QWindow;

namespace zefo {

class TAnimatedImage;
class TExWebBrower;
class TImageButton;
class TQualityImage;
class TSiteItem;
class TVScrollBar;

// One episode of the grid.
class TEpLabel : public TColoredLabel {
  Q_OBJECT
 public:
  explicit TEpLabel(QWidget* parent = nullptr);

  bool Played() const { return FPlayed; }
  void SetPlayed(bool value);
  void SetSelected(bool value);

  QColor CL_BG_PLAYED{0xE4, 0xE8, 0xEC};
  QColor CL_BG_NOTPLAYED{0xFA, 0xFB, 0xFB};
  QColor CL_BG_SELECTED{0x72, 0xBE, 0x77};
  QColor CL_TX_SELECTED{Qt::white};
  QColor CL_TX_NOTSELECTED{0x33, 0x3B, 0x46};
  QColor CL_LN_NOTPLAYED{0xBB, 0xBB, 0xBB};
  QString Episode;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void Colors(const QColor& background, const QColor& text);
  void NotSelectedColors();

 private:
  bool FPlayed = false;
};

// An episode of the play panel's dark selector.
class TEpLabel2 : public TEpLabel {
  Q_OBJECT
 public:
  explicit TEpLabel2(QWidget* parent = nullptr);
};

// A page, year or month tab.
class TImageTab : public TImageSwitch {
  Q_OBJECT
 public:
  explicit TImageTab(QWidget* parent = nullptr);
  bool Selected() const { return FSelected; }
  void SetSelected(bool value);

  std::function<void(TImageTab*)> FOnSelected;
  QColor SelectedFontC;
  QColor NonSelectedFontC;
  int Tag = 0;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void TextColor(const QColor& color);
  bool FSelected = false;
};

class TDetailForm2 : public QWidget, public IEpListener, public IDetailWindow {
  Q_OBJECT
 public:
  // loginName: the user the watch progress is reported for.
  TDetailForm2(IResourceManagerPtr resMgr, TIniHelper& ini, std::function<QString()> loginName,
               QWidget* parent = nullptr);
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
  TPlayMode PlayMode() const { return FPlayback->PlayMode(); }
  void SetPlayMode(TPlayMode mode);
  bool Closing() const { return FClosing; }
  // Runs the platform's move loop for the window; a test records it instead.
  void SetSystemMove(std::function<void(QWindow*)> move) { FSystemMove = std::move(move); }
  bool PlayPanelShown() const;

  // What a test reaches, by the names the window uses.
  QWidget *PanelDetail, *PanelPlay, *PanelMonth, *PanelEpListContainer, *PanelSiteList,
      *PanelSiteListContainer;
  QWidget *PanelSelSite, *PanelSelEp, *PanelSelSiteContainer, *PanelSelEpContainer;
  QLabel *LabelCaption, *ResName, *LabelRegion, *LabelClass, *LabelSummary, *LabelCurSite, *LabelSiteCount;
  QLabel *LabelNoRes1, *LabelNoRes2, *LabelError1, *LabelError2, *LabelURL;
  TImageSwitch *Follow, *LabelLatestEp, *ButtonSelSite, *ButtonSelEp;
  TQualityImage *Poster, *ImageNoRes, *ImageCurSite;
  TAnimatedImage* ImageLoading;
  TVScrollBar *VScrollBarEpPage, *VScrollBarSelSite, *VScrollBarSelEp;
  TImageButton *ButtonClose, *ButtonMax, *ButtonRestore, *ButtonMin, *ButtonTop, *ButtonCancelTop;
  TImageButton *ButtonBack, *ButtonRefresh, *ButtonBrowse;
  TImageSwitch *ButtonVideo, *ButtonMode, *ButtonPage;
  const QMap<int, TImageTab*>& Tabs() const { return FTabMap; }
  const QMap<int, TImageTab*>& MonthTabs() const { return FMonthMap; }
  const QMap<QString, TEpLabel*>& EpLabels() const { return FEpMap; }
  const QMap<QString, TSiteItem*>& SiteItems() const { return FSiteMap; }
  const QMap<QString, TSiteItem*>& SiteSelectorItems() const { return FSiteSelMap; }
  TExWebBrower* Browser() const { return FBrowser; }
  TPlayback* Playback() const { return FPlayback; }
  const TPager& Pager() const { return FPager; }
  const TDatePager& DatePager() const { return FDatePager; }

  // The grid and the lists (their own Part of the window).
  void ShowPageTabs();
  void ShowMonthTabs();
  void ShowEpisodes();
  void UpdateEpListScroll();
  void ShowSiteList();
  void ShowSiteSelector();
  void ShowEpSelector();
  void epClick(TEpLabel* label);
  void EpSelected(TEpLabel* label);
  void SelEpClick();
  void SelSiteClick();
  void SiteItemClick(TSiteItem* item);
  void SiteSelectorClick(TSiteItem* item);
  void SetURL(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTitleBar();
  void BuildDetailPanel();
  void BuildPlayPanel();
  void Relayout();
  void InitResInfo(const IResourceInfoPtr& info);
  void ShowLoading(bool on);
  // The no-resource picture with the given labels (the error pair or the
  // no-resource pair); nothing of them for none.
  void ShowIndicators(std::initializer_list<QLabel*> shown);
  bool Numbered() const;
  // Opens a drop-down selector under the header (closing the other one), or
  // closes it when open.
  void ToggleSelector(QWidget* panel, QWidget* container, QWidget* bar, TImageSwitch* button, QWidget* other,
                      TImageSwitch* otherButton, int inset, const std::function<void()>& beforeShown);
  // A drop-down selector under the play header, 2 px in from the right edge
  // or on it (inset), as high as the play panel below its header.
  void PlaceSelector(QWidget* panel, QWidget* container, QWidget* bar, int inset);
  void PlaceIndicators();
  void ClearEpisodeArea();
  void DestroyTabs();
  TImageTab* MakeTab(QWidget* parent, bool month);
  void PageTabSelected(TImageTab* tab);
  void YearTabSelected(TImageTab* tab);
  void MonthTabSelected(TImageTab* tab);
  void PlaceLabel(TEpLabel* label, int& x, int& y, int width);
  TEpLabel* GridLabel(const QString& key, bool dated);
  // A numbered episode's text, in a font small enough for the label.
  void SetEpText(TEpLabel* label, const QString& text);
  void EpSelectorSelected(TEpLabel* label);
  void SiteItemSelected(TSiteItem* item);
  void ReportProgress(const IItemInfoPtr& item);
  void Maximize();
  void Restore();
  void SetOnTop(bool on);
  // Whether a press at pos (the window's coordinates) moves the window.
  bool MovesWindow(QPoint pos) const;
  void ScrollContainer(QWidget* content, int position);

  bool FClosing = false;
  QString FId;
  IResourceManagerPtr FResMgr;
  IEpisodeMgrPtr FEpMgr;
  QString FSite;
  IResourceInfoPtr FResInfo;
  bool FFollowed = false;
  QString FCurEp;
  TExWebBrower* FBrowser;
  TPlayback* FPlayback;
  TPager FPager;
  TDatePager FDatePager;
  QMap<QString, TEpLabel*> FEpMap;
  QMap<QString, TSiteItem*> FSiteMap;
  QMap<QString, TSiteItem*> FSiteSelMap;
  QMap<int, TImageTab*> FTabMap;
  QMap<int, TImageTab*> FMonthMap;
  int FActiveScroll = 0;
  TConfig FCfg;
  std::function<QString()> FLoginName;
  TPendingPlay FPendingPlay;
  std::function<void(QWindow*)> FSystemMove;

  QWidget *Image1, *Panel3, *PanelEpList, *PanelHeader, *FEpGrid, *FSelSiteList, *FSelEpList;
  QWidget *ImageSiteSplitter, *ButtonSwitchSite;
  QLabel *Label1, *Label2, *Labe1;
  TImageSwitch *ImageSwitch1, *ImageSwitchMonth;  // the tabs' style templates
};

}  // namespace zefo
