#include "ui/detail/FormDetail2.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "net/QueryThread.h"
#include "net/service/Requests.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"
#include "ui/detail/BrowserLink.h"
#include "ui/detail/DetailStyle.h"
#include "ui/detail/EpisodeGrid.h"
#include "ui/detail/EpisodeSelector.h"
#include "ui/detail/EpisodeTabs.h"
#include "ui/detail/FollowSwitch.h"
#include "ui/detail/FormSiteItem.h"
#include "ui/detail/PlayHeader.h"
#include "ui/detail/ScrollBox.h"
#include "ui/detail/SiteList.h"
#include "ui/detail/SiteSelector.h"
#include "ui/widgets/CommonForm.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"

namespace zefo {

namespace {

constexpr int kTitleHeight = 29;
constexpr int kHeaderHeight = 226;
constexpr int kPlayHeaderHeight = 42;
constexpr int kResizeZone = 4;

TImageButton* SkinButton(QWidget* parent, const char* name, const char* skin,
                         const QString& hint = QString()) {
  TImageButton* b = MakeSkinButton(parent, name, skin, QPoint());
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

}  // namespace

// ---- building ----------------------------------------------------------------------------

TDetailForm2::TDetailForm2(IResourceManagerPtr resMgr, TIniHelper& ini, std::function<QString()> loginName,
                           TMakePlayView makePlayView, bool viewsHere, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      FResMgr(std::move(resMgr)),
      FMakePlayView(std::move(makePlayView)),
      FCfg(ini),
      FLoginName(std::move(loginName)) {
  setObjectName(QStringLiteral("DetailForm2"));
  setAttribute(Qt::WA_DeleteOnClose);
  FillBackground(this, Qt::white);
  resize(1000, 667);
  setMinimumSize(832, 557);
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());

  BuildTitleBar();
  BuildDetailPanel();
  BuildPlayPanel();
  PanelDetail->raise();
  Relayout();
  if (viewsHere) KeepOpenGLSurface();
}

void TDetailForm2::KeepOpenGLSurface() {
  // A web view drawn through OpenGL composes its window through OpenGL.
  // Brought into a window made for plain painting, it has Qt destroy the
  // window and make it again (a flicker, and a frame thrown away); a hidden
  // OpenGL widget makes the window an OpenGL one from the start. A view
  // drawn in software is painted like any widget, and the offscreen
  // platform has no OpenGL: neither ever remakes a window. (A view the web
  // host draws has a window of its own.)
  const QString platform = QGuiApplication::platformName();
  if (WebViewsDrawInSoftware() || platform == QLatin1String("offscreen") ||
      platform == QLatin1String("minimal"))
    return;
  auto* keeper = new QOpenGLWidget(this);
  keeper->setObjectName(QStringLiteral("SurfaceKeeper"));
  keeper->hide();
}

TDetailForm2::~TDetailForm2() {
  if (FEpMgr) FEpMgr->Unsubscribe(this);
  TellClosed();
}

void TDetailForm2::BuildTitleBar() {
  Image1 = new QWidget(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  FillBackground(Image1, QColor(0x2D, 0x3E, 0x50));
  LabelCaption = MakeText(Image1, "LabelCaption", QString(), 13, QColor(0xEE, 0xEE, 0xEE));
  LabelCaption->move(10, 6);
  LabelCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
  ButtonClose = SkinButton(Image1, "ButtonClose", "btn_close");
  ButtonMax = SkinButton(Image1, "ButtonMax", "btn_max");
  ButtonRestore = SkinButton(Image1, "ButtonRestore", "btn_restore");
  ButtonRestore->hide();
  ButtonMin = SkinButton(Image1, "ButtonMin", "btn_min");
  ButtonTop = SkinButton(Image1, "ButtonTop", "btn_top", QStringLiteral("窗口置顶"));
  ButtonCancelTop = SkinButton(Image1, "ButtonCancelTop", "btn_canceltop", QStringLiteral("取消置顶"));
  ButtonCancelTop->hide();

  // Presses on the title bar come up to the window, which moves it; a
  // maximised window fills the work area, so the task bar stays in sight.
  FFrame = new TWindowFrame(*this);
  FFrame->SetResizeZone(kResizeZone);
  FFrame->SetFillsWorkArea(true);
  FFrame->SetButtons(ButtonMax, ButtonRestore);
  FFrame->AddTitle(Image1, TWindowFrame::tgByState);
  connect(ButtonClose, &TImageButton::Clicked, this, &QWidget::close);
  connect(ButtonMin, &TImageButton::Clicked, this, &QWidget::showMinimized);
  connect(ButtonTop, &TImageButton::Clicked, this, [this] { SetOnTop(true); });
  connect(ButtonCancelTop, &TImageButton::Clicked, this, [this] { SetOnTop(false); });
}

void TDetailForm2::BuildDetailPanel() {
  PanelDetail = new QWidget(this);
  PanelDetail->setObjectName(QStringLiteral("PanelDetail"));
  FillBackground(PanelDetail, QColor(0xF9, 0xF9, 0xF9));

  Panel3 = new QWidget(PanelDetail);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  FillBackground(Panel3, QColor(0xF3, 0xF4, 0xF9));
  Poster = MakeChild<TQualityImage>(Panel3, "Poster", {30, 20, 120, 160});
  Poster->SetStretch(true);
  Poster->SetQuality(TQualityImage::HighQualityBicubic);
  Poster->SetPicture(SkinPixmap(QStringLiteral("poster_default"), QSize(120, 160)));
  LabelLatestEp = new TImageSwitch(Panel3);
  LabelLatestEp->setObjectName(QStringLiteral("LabelLatestEp"));
  LabelLatestEp->SetImg(0, SkinPixmap(QStringLiteral("latest_ep")));
  LabelLatestEp->SetActiveImg(0);
  LabelLatestEp->SetStretch(true);
  LabelLatestEp->setGeometry(30, 156, 120, 24);
  LabelLatestEp->setFont(DetailFont(12));
  SetTextColor(LabelLatestEp, Qt::white);
  ResName = MakeText(Panel3, "ResName", QString(), 16, QColor(0x33, 0x33, 0x33));
  ResName->move(170, 20);
  Follow = new TFollowSwitch(Panel3);
  Follow->setObjectName(QStringLiteral("Follow"));
  Follow->resize(72, 26);
  Follow->setCursor(Qt::PointingHandCursor);
  connect(Follow, &TImageSwitch::Clicked, this, &TDetailForm2::FollowClick);
  const QColor caption(0x99, 0x99, 0x99), value(0x33, 0x33, 0x33);
  Label1 = MakeText(Panel3, "Label1", QStringLiteral("地区："), 12, caption);
  Label1->move(170, 60);
  LabelRegion = MakeText(Panel3, "LabelRegion", QString(), 12, value);
  LabelRegion->setGeometry(206, 60, 200, 17);
  Label2 = MakeText(Panel3, "Label2", QStringLiteral("类型："), 12, caption);
  Label2->move(420, 60);
  LabelClass = MakeText(Panel3, "LabelClass", QString(), 12, value);
  LabelClass->setGeometry(456, 60, 300, 17);
  LabelSummary = MakeText(Panel3, "LabelSummary", QString(), 12, QColor(0x66, 0x66, 0x66));
  LabelSummary->setWordWrap(true);
  LabelSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelSummary->setGeometry(170, 90, 806, 66);

  FGrid = new TEpisodeGrid(Panel3, PanelDetail, [this] { return FCurEp; });
  connect(FGrid, &TEpisodeGrid::EpSelected, this, &TDetailForm2::EpSelected);
  connect(FGrid, &TEpisodeGrid::EpClicked, this, &TDetailForm2::epClick);
  connect(FGrid->Box(), &TScrollBox::Hovered, this, [this] { FActiveScroll = 0; });
  FSiteList = new TSiteList(PanelDetail);
  connect(FSiteList, &TSiteList::SiteClicked, this, &TDetailForm2::SiteItemClick);
}

void TDetailForm2::BuildPlayPanel() {
  PanelPlay = new QWidget(this);
  PanelPlay->setObjectName(QStringLiteral("PanelPlay"));
  FillBackground(PanelPlay, QColor(0x20, 0x23, 0x2A));
  FHeader = new TPlayHeader(PanelPlay);
  connect(FHeader, &TPlayHeader::BackClicked, this, &TDetailForm2::BackClick);
  connect(FHeader, &TPlayHeader::PlayModeChosen, this, &TDetailForm2::SetPlayMode);
  connect(FHeader, &TPlayHeader::SelEpClicked, this, &TDetailForm2::SelEpClick);
  connect(FHeader, &TPlayHeader::SelSiteClicked, this, &TDetailForm2::SelSiteClick);

  FSiteSelector = new TSiteSelector(this);
  connect(FSiteSelector, &TSiteSelector::SiteClicked, this, &TDetailForm2::SiteSelectorClick);
  connect(FSiteSelector->Box(), &TScrollBox::Hovered, this, [this] { FActiveScroll = 1; });
  FEpSelector = new TEpisodeSelector(this);
  connect(FEpSelector, &TEpisodeSelector::EpClicked, this, &TDetailForm2::epClick);
  connect(FEpSelector, &TEpisodeSelector::EpSelected, this, &TDetailForm2::EpSelectorSelected);
  connect(FEpSelector->Box(), &TScrollBox::Hovered, this, [this] { FActiveScroll = 2; });
}

bool TDetailForm2::EnsurePlayView() {
  if (FPlayback) return true;
  FPlayback = FMakePlayView ? FMakePlayView(PanelPlay) : nullptr;
  if (!FPlayback) {
    LogError(QStringLiteral("TDetailForm2: no play view in this build"));
    return false;
  }
  FHeader->SetPlayback(FPlayback);
  FPlayback->OnDocumentComplete = [this](bool) {
    if (FClosing) close();
  };
  const QRect body = PanelPlay->rect();
  FPlayback->View()->setGeometry(0, kPlayHeaderHeight, body.width(), body.height() - kPlayHeaderHeight);
  FPlayback->View()->show();
  return true;
}

void TDetailForm2::Relayout() {
  const int w = width(), h = height();
  Image1->setGeometry(1, 1, w - 2, kTitleHeight - 1);
  int x = Image1->width() - 6;
  for (TImageButton* b : {ButtonClose, ButtonMax, ButtonMin, ButtonTop}) {
    x -= b->width();
    b->move(x, (Image1->height() - b->height()) / 2);
    if (b == ButtonMax) ButtonRestore->move(b->pos());
    if (b == ButtonTop) ButtonCancelTop->move(b->pos());
    x -= 2;
  }
  const QRect body(1, kTitleHeight, w - 2, h - kTitleHeight - 1);
  PanelDetail->setGeometry(body);
  PanelPlay->setGeometry(body);

  Panel3->setGeometry(0, 0, body.width(), kHeaderHeight);
  LabelSummary->resize(qMax(100, body.width() - 170 - 24), 66);
  FSiteList->Place(body.size());
  const QWidget* siteList = FSiteList->Panel();
  const int listBottom = siteList->isVisibleTo(PanelDetail) ? siteList->y() : body.height();
  FGrid->SetGeometry(QRect(30, kHeaderHeight, body.width() - 30 - 12, qMax(0, listBottom - kHeaderHeight)));

  FHeader->Place(body.width());
  if (FPlayback)
    FPlayback->View()->setGeometry(0, kPlayHeaderHeight, body.width(), body.height() - kPlayHeaderHeight);
  // Placed even while hidden: a play lays out the episode selector before
  // it is first opened.
  PlaceSelectors();
}

void TDetailForm2::PlaceSelectors() {
  const int top = PanelPlay->y() + kPlayHeaderHeight, bottom = PanelPlay->y() + PanelPlay->height();
  FSiteSelector->Place(width(), top, bottom);
  FEpSelector->Place(width(), top, bottom);
}

// ---- data ------------------------------------------------------------------------------

void TDetailForm2::SetData(const IResourceInfoPtr& info, const IEpisodeMgrPtr& eps) {
  LogLow(QStringLiteral("TDetailForm2.SetData"));
  if (FResInfo && info && info->GetResID() == FResInfo->GetResID()) return;
  if (FEpMgr) FEpMgr->Unsubscribe(this);
  FPendingPlay.Pending = false;
  InitResInfo(info);
  FGrid->Clear();
  FSiteList->Clear();
  FSiteSelector->Clear();
  Relayout();
  SetEpisode(QString());
  SetSite(QString());
  FId = info ? info->GetResID() : QString();
  FEpMgr = eps;
  FGrid->SetSource(FResInfo, FEpMgr);
  if (!FEpMgr) return;
  FEpMgr->InitData();
  FEpMgr->Subscribe(this);  // delivers the current state at once
}

void TDetailForm2::InitResInfo(const IResourceInfoPtr& info) {
  LogMedium(QStringLiteral("InitResInfo"));
  if (!info) return;
  if (info != FResInfo) {
    FResInfo = info;
    SetSite(QString());
    SetEpisode(QString());
  }
  SetFollowed(FResMgr && FResMgr->HasItem(info->GetResID()));
  const QString poster = info->GetPosterFile();
  if (!poster.isEmpty() && QFileInfo::exists(poster)) {
    const QPixmap picture(poster);
    if (picture.isNull()) {
      // A poster that does not load is deleted and forgotten.
      QFile::remove(poster);
      info->SetPosterFile(QString());
    } else {
      Poster->SetPicture(picture);
    }
  }
  ShowCaption(QString());
  ResName->setText(info->GetResName());
  ResName->adjustSize();
  Follow->move(ResName->geometry().right() + 1 + 20, ResName->y() - 2);
  if (!info->GetStatus().isEmpty()) {
    LabelLatestEp->SetText(info->GetStatus());
    LabelLatestEp->show();
  } else {
    LabelLatestEp->SetText(QString());
    LabelLatestEp->hide();
  }
  LabelSummary->setText(info->GetSummary());
  LabelRegion->setText(info->GetRegion());
  LabelClass->setText(info->GetClass());
}

void TDetailForm2::SetFollowed(bool value) {
  FFollowed = value;
  Follow->SetOn(value);
}

void TDetailForm2::FollowClick() {
  // Without the owner's handler the switch does nothing.
  if (FFollowed) {
    if (OnCancelFollow) AskUnfollow();
  } else if (OnFollow) {
    OnFollow(FResInfo);
    SetFollowed(true);
  }
}

void TDetailForm2::AskUnfollow() {
  // Unfollowing drops the show from the list: the user confirms it, in one
  // question however often the switch is clicked meanwhile.
  if (FUnfollowQuestion) {
    FUnfollowQuestion->raise();
    return;
  }
  QPushButton* yes = nullptr;
  QMessageBox* box = MakeUnfollowQuestion(this, FResInfo ? FResInfo->GetResName() : QString(), &yes);
  const QString id = FId;
  connect(box, &QMessageBox::finished, this, [this, box, yes, id] {
    // The window may show another show by now, or the follow be gone.
    if (box->clickedButton() != yes || id != FId || !FFollowed || !OnCancelFollow) return;
    OnCancelFollow(id);
    SetFollowed(false);
  });
  FUnfollowQuestion = box;
  box->open();
}

void TDetailForm2::SetSite(const QString& code) {
  FSite = code;
  FSiteSelector->MarkSite(code);
  if (FSiteList->ShowSite(code)) Relayout();  // the episode list takes the room the site list leaves
}

void TDetailForm2::OnEpMgrChanged(IEpisodeMgr& mgr) {
  switch (mgr.GetState()) {
    case esFailed:
      FGrid->ShowLoading(false);
      FGrid->ShowIndicator(TEpisodeGrid::inError);
      return;
    case esCreated:
      return;
    case esInitialized:
      FGrid->ShowLoading(true);
      return;
    case esEpReady:
    case esAllEpReady:
      break;
  }
  FGrid->ShowLoading(false);
  if (mgr.GetEpCount() < 1) {
    FGrid->ShowIndicator(TEpisodeGrid::inNoResource);
    return;
  }
  FGrid->ShowIndicator(TEpisodeGrid::inNone);
  if (FResInfo && IsNumberedByMiddleKey(mgr)) FResInfo->SetCategory(rc_EpisodeShow);
  InitResInfo(FResInfo);
  FGrid->DestroyTabs();
  FGrid->ShowPageTabs();
  FGrid->SelectStartTab();
  if (FPendingPlay.Pending) {
    const TPendingPlay pending = FPendingPlay;
    FPendingPlay.Pending = false;
    if (pending.Next)
      PlayNext(pending.ep, pending.site);
    else
      Play(pending.ep, pending.site);
  }
}

// ---- episodes and sites ---------------------------------------------------------------------

void TDetailForm2::EpSelected(TEpLabel* label) {
  FGrid->DeselectOthers(label);
  if (FSite.isEmpty()) {
    if (!FEpMgr->GetLastPlaySite().isEmpty())
      SetSite(FEpMgr->GetLastPlaySite());
    else if (const IItemInfoPtr item = FEpMgr->GetEp(label->Episode, QString()))
      SetSite(item->GetsourceOfSite());
  }
  FSiteList->ShowSiteCount(FEpMgr->GetEpSitesCount(label->Episode));
  SetEpisode(label->Episode);
  ShowSiteList();
}

void TDetailForm2::epClick(TEpLabel* label) {
  if (!label) return;
  SetEpisode(label->Episode);
  label->SetSelected(true);
  label->SetPlayed(true);
  if (FResInfo) FResInfo->SetLastPlayedEp(FCurEp);
  Play(FCurEp, FSite);
}

void TDetailForm2::EpSelectorSelected(TEpLabel* label) {
  if (TEpLabel* grid = FGrid->Label(label->Episode)) EpSelected(grid);
}

void TDetailForm2::ShowSiteList() {
  if (FEpMgr) FSiteList->ShowSiteList(*FEpMgr, FCurEp, FSite);
}

void TDetailForm2::SiteItemClick(TSiteItem* item) {
  // Playback waits for the next episode click.
  SetSite(item->GetSite()->GetName());
  item->SetSelected(true);
}

void TDetailForm2::ShowSiteSelector() {
  if (FEpMgr) FSiteSelector->ShowSiteSelector(*FEpMgr, FCurEp, FSite);
}

void TDetailForm2::SiteSelectorClick(TSiteItem* item) {
  SetSite(item->GetSite()->GetName());
  Play(FCurEp, FSite);
}

void TDetailForm2::ShowEpSelector() {
  if (FEpMgr) FEpSelector->ShowEpSelector(*FEpMgr, FGrid->Numbered(), FCurEp);
}

// Opening one selector closes the other; a second click closes it.
void TDetailForm2::SelEpClick() {
  if (FEpSelector->isVisible()) {
    FEpSelector->hide();
    FHeader->ShowEpSelectorOpen(false);
    return;
  }
  FHeader->ShowEpSelectorOpen(true);
  FHeader->ShowSiteSelectorOpen(false);
  PlaceSelectors();
  ShowEpSelector();  // laid out in the height it has now, at the episode playing
  FEpSelector->Open();
  FSiteSelector->hide();
}

void TDetailForm2::SelSiteClick() {
  if (FSiteSelector->isVisible()) {
    FSiteSelector->hide();
    FHeader->ShowSiteSelectorOpen(false);
    return;
  }
  FHeader->ShowSiteSelectorOpen(true);
  FHeader->ShowEpSelectorOpen(false);
  PlaceSelectors();
  ShowSiteSelector();
  FSiteSelector->Open();
  FEpSelector->hide();
}

// ---- playback ------------------------------------------------------------------------------

void TDetailForm2::Play(const QString& episode, const QString& site) {
  if (!FEpMgr || FEpMgr->GetState() < esEpReady) {
    FPendingPlay = {true, episode, site, false};
    return;
  }
  SetEpisode(MatchEpisode(*FEpMgr, episode));
  const IItemInfoPtr item = FEpMgr->GetEp(FCurEp, site);
  if (!item) return;
  if (item->GetsourceOfSite() != FSite) SetSite(item->GetsourceOfSite());
  if (FCfg.OpenBrowser()) {
    OpenInBrowserOrSay(item->GetsourceUrl(), this);
  } else {
    if (!EnsurePlayView()) return;
    ShowCaption(item->GetDisplayedep());
    PanelPlay->raise();
    FPlayback->View()->show();
    for (QWidget* panel : {static_cast<QWidget*>(FSiteSelector), static_cast<QWidget*>(FEpSelector)})
      if (panel->isVisible()) panel->raise();
    ShowEpSelector();
    if (TEpLabel* label = FGrid->Label(FCurEp)) label->SetSelected(true);
    FPlayback->Open(item->GetsourceUrl(), SupportsVideoMode(FSite));
    FHeader->ShowPlayMode();
  }
  FEpMgr->SetEpPlayed(FCurEp);
  if (FResInfo) FResInfo->SetLastPlayedEp(item->GetDisplayedep());
  ReportProgress(item);
  if (OnRecents && FResInfo) OnRecents(FResInfo);
}

void TDetailForm2::PlayNext(const QString& episode, const QString& site) {
  if (!FEpMgr || FEpMgr->GetState() < esEpReady) {
    FPendingPlay = {true, episode, site, true};
    return;
  }
  const QString next = NextEpisode(*FEpMgr, episode);
  if (!site.isEmpty()) {
    Play(next, site);
    return;
  }
  // The episode before it played on the window's site when the window shows
  // it, else on the site the service recorded for the last play.
  const QString before =
      !FSite.isEmpty() && MatchEpisode(*FEpMgr, episode) == FCurEp ? FSite : FEpMgr->GetLastPlaySite();
  Play(next, NextEpisodeSite(*FEpMgr, next, before));
}

void TDetailForm2::ReportProgress(const IItemInfoPtr& item) {
  auto request =
      std::make_shared<TWatchProgress>(nullptr, FLoginName ? FLoginName() : QString(), item->GetDisplayedep(),
                                       item->GetMin(), item->GetDuration(), FId, FSite);
  RunRequest(nullptr, request);  // nobody reads the reply
}

void TDetailForm2::SetPlayMode(TPlayMode mode) {
  if (!EnsurePlayView()) return;
  QString page;
  if (FEpMgr)
    if (const IItemInfoPtr item = FEpMgr->GetEp(FCurEp, FSite)) page = item->GetsourceUrl();
  FPlayback->SetPlayMode(mode, page);
  FHeader->ShowPlayMode();
}

void TDetailForm2::ShowCaption(const QString& episode) {
  const QString name = FResInfo ? FResInfo->GetResName() : QString();
  setWindowTitle(episode.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, episode));
  LabelCaption->setText(windowTitle());
  LabelCaption->adjustSize();
}

void TDetailForm2::BackClick() {
  if (FPlayback) FPlayback->Blank();
  FGrid->ShowEpisodes();
  ShowDetailPanel();
}

bool TDetailForm2::PlayPanelShown() const {
  // The panel raised last is the one in front.
  const QObjectList& kids = children();
  for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
    if (*it == PanelPlay) return true;
    if (*it == PanelDetail) return false;
  }
  return false;
}

void TDetailForm2::ShowDetailPanel() {
  // The caption named the episode playing; the grid is the show's.
  ShowCaption(QString());
  PanelDetail->raise();
  // A view the web host draws has a window of its own, which no widget
  // raised over it covers.
  if (FPlayback) FPlayback->View()->hide();
}

// ---- what a test reads ------------------------------------------------------------------------

const QMap<int, TImageTab*>& TDetailForm2::Tabs() const { return FGrid->Tabs(); }
const QMap<int, TImageTab*>& TDetailForm2::MonthTabs() const { return FGrid->MonthTabs(); }
const QMap<QString, TEpLabel*>& TDetailForm2::EpLabels() const { return FGrid->EpLabels(); }
const QMap<QString, TSiteItem*>& TDetailForm2::SiteItems() const { return FSiteList->Items(); }
const QMap<QString, TSiteItem*>& TDetailForm2::SiteSelectorItems() const { return FSiteSelector->Items(); }
const TPager& TDetailForm2::Pager() const { return FGrid->Pager(); }
const TDatePager& TDetailForm2::DatePager() const { return FGrid->DatePager(); }

// ---- frame -------------------------------------------------------------------------------------

void TDetailForm2::SetSystemMove(std::function<void(QWindow*)> move) {
  FFrame->SetSystemMove(std::move(move));
}

void TDetailForm2::SetOnTop(bool on) {
  ButtonTop->setVisible(!on);
  ButtonCancelTop->setVisible(on);
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (shown) show();
}

void TDetailForm2::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !windowHandle()) return;
  const QPoint pos = event->position().toPoint();
  if (!FFrame->StartResize(pos) && MovesWindow(pos)) FFrame->Move();
}

bool TDetailForm2::MovesWindow(QPoint pos) const {
  // Presses that a child ignored come up here as well. Only the frame, the
  // title bar and the two headers move the window: a press on an episode
  // label, a site entry or a button that slips a little must stay a click
  // (the platform would take its release for the end of a move).
  const QWidget* under = childAt(pos);
  return !under || under == Image1 || under == Panel3 || under == FHeader;
}

void TDetailForm2::mouseMoveEvent(QMouseEvent* event) {
  FFrame->ShowResizeCursor(event->position().toPoint());
}

void TDetailForm2::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The thin top line goes by the window's state, the background by the
  // button in view.
  FFrame->Toggle(event->position().y() < kTitleHeight ? TWindowFrame::tgByState : TWindowFrame::tgByButtons);
}

void TDetailForm2::wheelEvent(QWheelEvent* event) {
  TScrollBox* boxes[] = {FGrid->Box(), FSiteSelector->Box(), FEpSelector->Box()};
  boxes[FActiveScroll]->Wheel(event->angleDelta().y());
}

void TDetailForm2::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QColor(0x4D, 0x59, 0x62));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TDetailForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
  FGrid->ShowEpisodes();
  ShowSiteList();
  update();
}

void TDetailForm2::TellClosed() {
  if (!OnClosed) return;
  const std::function<void()> closed = std::move(OnClosed);
  OnClosed = nullptr;
  closed();
}

void TDetailForm2::closeEvent(QCloseEvent* event) {
  if (FClosing) {
    event->accept();
    return;
  }
  // Playback stops at once and the window goes out of sight; it is freed
  // once the blank page has loaded (or after a moment if the view never
  // says so). A window that never played goes at once.
  FClosing = true;
  if (!FPlayback) {
    event->accept();
    return;
  }
  FPlayback->Blank();
  hide();
  // Gone for the user now: a show opened meanwhile gets a window of its own
  // instead of this one, which would vanish under it.
  TellClosed();
  event->ignore();
  QTimer::singleShot(2000, this, [this] { close(); });
}

}  // namespace zefo
