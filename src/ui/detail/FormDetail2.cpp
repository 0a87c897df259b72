#include "ui/detail/FormDetail2.h"

#include <QCloseEvent>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "net/QueryThread.h"
#include "net/service/Requests.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"
#include "shell/ServiceConfig.h"
#include "ui/common/ExternalCall.h"
#include "ui/detail/EpisodeTabs.h"
#include "ui/detail/FormSiteItem.h"
#include "ui/widgets/AnimatedImage.h"
#include "ui/widgets/CommonForm.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/PlainText.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

const QColor kLink(0x72, 0xBE, 0x77);
constexpr int kTitleHeight = 29;
constexpr int kHeaderHeight = 226;
constexpr int kSiteListHeight = 137;
constexpr int kPlayHeaderHeight = 42;
constexpr int kResizeZone = 4;

QFont Font(int pixels) {
  QFont font = UiFont();
  font.setPixelSize(pixels);
  return font;
}

void Paint(QWidget* w, const QColor& background) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, background);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void TextColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  w->setPalette(pal);
}

QLabel* Text(QWidget* parent, const char* name, const QString& text, int pixels, const QColor& color) {
  auto* label = new QLabel(parent);
  MakePlain(label);
  label->setText(text);
  label->setObjectName(QLatin1String(name));
  label->setFont(Font(pixels));
  TextColor(label, color);
  label->adjustSize();
  return label;
}

TImageButton* SkinButton(QWidget* parent, const char* name, const char* skin,
                         const QString& hint = QString()) {
  TImageButton* b = MakeSkinButton(parent, name, skin, QPoint());
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

TImageSwitch* SkinSwitch(QWidget* parent, const char* name, const char* skin,
                         const QString& hint = QString()) {
  auto* s = new TImageSwitch(parent);
  s->setObjectName(QLatin1String(name));
  const QPixmap first = SkinPixmap(QStringLiteral("%1_0").arg(QLatin1String(skin)));
  s->SetImg(0, first);
  s->SetImg(1, SkinPixmap(QStringLiteral("%1_1").arg(QLatin1String(skin))));
  s->SetActiveImg(0);
  s->resize(first.deviceIndependentSize().toSize());
  s->setCursor(Qt::PointingHandCursor);
  if (!hint.isEmpty()) s->setToolTip(hint);
  return s;
}

// A clipping container whose one child, the content, scrolls in it.
QWidget* ScrollArea(QWidget* parent, const char* name, QWidget** content) {
  auto* area = new QWidget(parent);
  area->setObjectName(QLatin1String(name));
  *content = new QWidget(area);
  (*content)->setProperty("scrollTag", 0);
  return area;
}

}  // namespace

// ---- TEpLabel ---------------------------------------------------------------------

TEpLabel::TEpLabel(QWidget* parent) : TColoredLabel(parent) {
  resize(46, 30);
  setAlignment(Qt::AlignCenter);
  setFont(Font(14));
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
  Colors(CL_BG_PLAYED, CL_TX_NOTSELECTED);
}

void TEpLabel::Colors(const QColor& background, const QColor& text) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, background);
  pal.setColor(QPalette::WindowText, text);
  setPalette(pal);
}

void TEpLabel::NotSelectedColors() { Colors(FPlayed ? CL_BG_PLAYED : CL_BG_NOTPLAYED, CL_TX_NOTSELECTED); }

void TEpLabel::SetPlayed(bool value) {
  FPlayed = value;
  NotSelectedColors();
  SetSelected(Selected());
}

void TEpLabel::SetSelected(bool value) {
  TColoredLabel::SetSelected(value);
  if (value)
    Colors(CL_BG_SELECTED, CL_TX_SELECTED);
  else
    NotSelectedColors();
  update();
}

void TEpLabel::enterEvent(QEnterEvent*) { Colors(CL_BG_SELECTED, CL_TX_SELECTED); }

void TEpLabel::leaveEvent(QEvent*) {
  if (!Selected()) NotSelectedColors();
}

void TEpLabel::paintEvent(QPaintEvent* event) {
  TColoredLabel::paintEvent(event);
  if (FPlayed || Selected() || underMouse()) return;
  QPainter painter(this);
  painter.setPen(CL_LN_NOTPLAYED);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TEpLabel2::TEpLabel2(QWidget* parent) : TEpLabel(parent) {
  CL_BG_PLAYED = QColor(0x30, 0x34, 0x3C);
  CL_BG_NOTPLAYED = QColor(0x22, 0x24, 0x2B);
  CL_TX_NOTSELECTED = Qt::white;
  CL_LN_NOTPLAYED = QColor(0x3D, 0x41, 0x49);
  Colors(CL_BG_PLAYED, CL_TX_NOTSELECTED);
}

// ---- TImageTab --------------------------------------------------------------------

TImageTab::TImageTab(QWidget* parent) : TImageSwitch(parent) { setCursor(Qt::PointingHandCursor); }

void TImageTab::TextColor(const QColor& color) { zefo::TextColor(this, color); }

void TImageTab::SetSelected(bool value) {
  FSelected = value;
  SetActiveImg(value ? 1 : 0);
  TextColor(value ? SelectedFontC : NonSelectedFontC);
  if (value && FOnSelected) FOnSelected(this);
}

void TImageTab::enterEvent(QEnterEvent*) {
  TextColor(SelectedFontC);
  SetActiveImg(1);
}

void TImageTab::leaveEvent(QEvent*) {
  if (FSelected) return;
  TextColor(NonSelectedFontC);
  SetActiveImg(0);
}

void TImageTab::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) SetSelected(true);
}

// ---- TDetailForm2: building ----------------------------------------------------------

TDetailForm2::TDetailForm2(IResourceManagerPtr resMgr, TIniHelper& ini, std::function<QString()> loginName,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      FResMgr(std::move(resMgr)),
      FCfg(ini),
      FLoginName(std::move(loginName)),
      FSystemMove([](QWindow* w) { w->startSystemMove(); }) {
  setObjectName(QStringLiteral("DetailForm2"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
  Paint(this, Qt::white);
  resize(1000, 667);
  setMinimumSize(832, 557);
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());

  BuildTitleBar();
  BuildDetailPanel();
  BuildPlayPanel();
  PanelDetail->raise();
  VScrollBarEpPage->hide();
  Relayout();
}

TDetailForm2::~TDetailForm2() {
  if (FEpMgr) FEpMgr->Unsubscribe(this);
  if (OnClosed) OnClosed();
}

void TDetailForm2::BuildTitleBar() {
  Image1 = new QWidget(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Paint(Image1, QColor(0x2D, 0x3E, 0x50));
  Image1->installEventFilter(this);
  LabelCaption = Text(Image1, "LabelCaption", QString(), 13, QColor(0xEE, 0xEE, 0xEE));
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
  connect(ButtonClose, &TImageButton::clicked, this, &QWidget::close);
  connect(ButtonMax, &TImageButton::clicked, this, &TDetailForm2::Maximize);
  connect(ButtonRestore, &TImageButton::clicked, this, &TDetailForm2::Restore);
  connect(ButtonMin, &TImageButton::clicked, this, &QWidget::showMinimized);
  connect(ButtonTop, &TImageButton::clicked, this, [this] { SetOnTop(true); });
  connect(ButtonCancelTop, &TImageButton::clicked, this, [this] { SetOnTop(false); });
}

void TDetailForm2::BuildDetailPanel() {
  PanelDetail = new QWidget(this);
  PanelDetail->setObjectName(QStringLiteral("PanelDetail"));
  Paint(PanelDetail, QColor(0xF9, 0xF9, 0xF9));

  Panel3 = new QWidget(PanelDetail);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Paint(Panel3, QColor(0xF3, 0xF4, 0xF9));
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
  LabelLatestEp->setFont(Font(12));
  zefo::TextColor(LabelLatestEp, Qt::white);
  ResName = Text(Panel3, "ResName", QString(), 16, QColor(0x33, 0x33, 0x33));
  ResName->move(170, 20);
  Follow = new TImageSwitch(Panel3);
  Follow->setObjectName(QStringLiteral("Follow"));
  Follow->SetImg(0, SkinPixmap(QStringLiteral("detail_follow_off")));
  Follow->SetImg(2, SkinPixmap(QStringLiteral("detail_follow_on")));
  Follow->resize(72, 26);
  Follow->setCursor(Qt::PointingHandCursor);
  Follow->installEventFilter(this);
  Label1 = Text(Panel3, "Label1", QStringLiteral("地区："), 12, QColor(0x99, 0x99, 0x99));
  Label1->move(170, 60);
  LabelRegion = Text(Panel3, "LabelRegion", QString(), 12, QColor(0x33, 0x33, 0x33));
  LabelRegion->setGeometry(206, 60, 200, 17);
  Label2 = Text(Panel3, "Label2", QStringLiteral("类型："), 12, QColor(0x99, 0x99, 0x99));
  Label2->move(420, 60);
  LabelClass = Text(Panel3, "LabelClass", QString(), 12, QColor(0x33, 0x33, 0x33));
  LabelClass->setGeometry(456, 60, 300, 17);
  LabelSummary = Text(Panel3, "LabelSummary", QString(), 12, QColor(0x66, 0x66, 0x66));
  LabelSummary->setWordWrap(true);
  LabelSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelSummary->setGeometry(170, 90, 806, 66);
  ImageSwitch1 = new TImageSwitch(Panel3);  // the page and year tabs' style
  ImageSwitch1->SetImg(0, SkinPixmap(QStringLiteral("eptab_0")));
  ImageSwitch1->SetImg(1, SkinPixmap(QStringLiteral("eptab_1")));
  ImageSwitch1->setFont(Font(14));
  ImageSwitch1->setGeometry(30, 195, 85, 30);
  ImageSwitch1->hide();

  PanelEpList = new QWidget(PanelDetail);
  PanelEpList->setObjectName(QStringLiteral("PanelEpList"));
  PanelMonth = new QWidget(PanelEpList);
  PanelMonth->setObjectName(QStringLiteral("PanelMonth"));
  PanelMonth->hide();
  ImageSwitchMonth = new TImageSwitch(PanelMonth);  // the month tabs' style
  ImageSwitchMonth->SetImg(0, SkinPixmap(QStringLiteral("monthtab_0")));
  ImageSwitchMonth->SetImg(1, SkinPixmap(QStringLiteral("monthtab_1")));
  ImageSwitchMonth->setFont(Font(12));
  ImageSwitchMonth->setGeometry(0, 9, 48, 23);
  ImageSwitchMonth->hide();
  PanelEpListContainer = ScrollArea(PanelEpList, "PanelEpListContainer", &FEpGrid);
  PanelEpListContainer->installEventFilter(this);
  PanelEpListContainer->setMouseTracking(true);
  VScrollBarEpPage = MakeChild<TVScrollBar>(PanelEpList, "VScrollBarEpPage", {0, 0, 8, 100});
  VScrollBarEpPage->m_OnScroll = [this](TVScrollBar*, int& position) { ScrollContainer(FEpGrid, position); };
  InstallScrollPictures(VScrollBarEpPage);

  ImageLoading = MakeChild<TAnimatedImage>(PanelEpListContainer, "ImageLoading", {0, 0, 32, 32});
  ImageLoading->SetSpeed(100);
  ImageLoading->hide();
  ImageNoRes = MakeChild<TQualityImage>(PanelEpListContainer, "ImageNoRes", {0, 0, 212, 150});
  ImageNoRes->SetPicture(SkinPixmap(QStringLiteral("no_res")));
  ImageNoRes->SetCenter(true);
  ImageNoRes->hide();
  LabelNoRes1 = Text(PanelEpListContainer, "LabelNoRes1", QStringLiteral("该资源已失效，暂时无法播放，"), 13,
                     QColor(0x66, 0x66, 0x66));
  LabelNoRes2 = Text(PanelEpListContainer, "LabelNoRes2", QStringLiteral("点击反馈"), 13, kLink);
  LabelError1 =
      Text(PanelEpListContainer, "LabelError1", QStringLiteral("出错了！"), 13, QColor(0x66, 0x66, 0x66));
  LabelError2 = Text(PanelEpListContainer, "LabelError2", QStringLiteral("重试"), 13, kLink);
  for (QLabel* l : {LabelNoRes1, LabelNoRes2, LabelError1, LabelError2}) l->hide();
  for (QLabel* l : {LabelNoRes2, LabelError2}) {
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
  }

  PanelSiteList = new QWidget(PanelDetail);
  PanelSiteList->setObjectName(QStringLiteral("PanelSiteList"));
  PanelSiteList->hide();
  Labe1 = Text(PanelSiteList, "Labe1", QStringLiteral("来自"), 13, QColor(0x66, 0x66, 0x66));
  Labe1->move(0, 12);
  ImageCurSite = MakeChild<TQualityImage>(PanelSiteList, "ImageCurSite", {36, 8, 24, 24});
  ImageCurSite->SetStretch(true);
  LabelCurSite = Text(PanelSiteList, "LabelCurSite", QString(), 13, kLink);
  LabelCurSite->move(66, 12);
  LabelSiteCount =
      Text(PanelSiteList, "LabelSiteCount", QStringLiteral("等0个源"), 13, QColor(0x99, 0x99, 0x99));
  auto* switchSite = MakeSkinImage(PanelSiteList, "ButtonSwitchSite", {0, 12, 16, 16}, "switch_site");
  ButtonSwitchSite = switchSite;
  ImageSiteSplitter = new QWidget(PanelSiteList);
  ImageSiteSplitter->setObjectName(QStringLiteral("ImageSiteSplitter"));
  Paint(ImageSiteSplitter, QColor(0xE4, 0xE8, 0xEC));
  PanelSiteListContainer = new QWidget(PanelSiteList);
  PanelSiteListContainer->setObjectName(QStringLiteral("PanelSiteListContainer"));
}

void TDetailForm2::BuildPlayPanel() {
  PanelPlay = new QWidget(this);
  PanelPlay->setObjectName(QStringLiteral("PanelPlay"));
  Paint(PanelPlay, QColor(0x20, 0x23, 0x2A));
  PanelHeader = new QWidget(PanelPlay);
  PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
  Paint(PanelHeader, QColor(0x2D, 0x3E, 0x50));
  ButtonBack = SkinButton(PanelHeader, "ButtonBack", "play_back", QStringLiteral("返回至详情窗口"));
  ButtonRefresh = SkinButton(PanelHeader, "ButtonRefresh", "play_refresh", QStringLiteral("重新载入"));
  LabelURL = Text(PanelHeader, "LabelURL", ServiceConfig::HomeUrl(), 12, QColor(0xA9, 0xAD, 0xB7));
  LabelURL->setCursor(Qt::PointingHandCursor);
  LabelURL->setToolTip(QStringLiteral("在默认浏览器中打开"));
  LabelURL->installEventFilter(this);
  ButtonBrowse = SkinButton(PanelHeader, "ButtonBrowse", "play_browse", QStringLiteral("在默认浏览器中打开"));
  ButtonVideo = SkinSwitch(PanelHeader, "ButtonVideo", "mode_video", QStringLiteral("视频模式"));
  ButtonVideo->SetActiveImg(1);
  ButtonMode = SkinSwitch(PanelHeader, "ButtonMode", "mode_switch", QStringLiteral("切换视频\\网页模式"));
  ButtonPage = SkinSwitch(PanelHeader, "ButtonPage", "mode_page", QStringLiteral("网页模式"));
  ButtonSelSite = SkinSwitch(PanelHeader, "ButtonSelSite", "sel_site");
  ButtonSelEp = SkinSwitch(PanelHeader, "ButtonSelEp", "sel_ep");
  ButtonSelSite->SetActiveImg(1);
  ButtonSelEp->SetActiveImg(1);
  for (QWidget* w : {static_cast<QWidget*>(ButtonVideo), static_cast<QWidget*>(ButtonMode),
                     static_cast<QWidget*>(ButtonPage), static_cast<QWidget*>(ButtonSelSite),
                     static_cast<QWidget*>(ButtonSelEp)})
    w->installEventFilter(this);

  connect(ButtonBack, &TImageButton::clicked, this, [this] {
    FPlayback->Blank();
    ShowEpisodes();
    PanelDetail->raise();
  });
  connect(ButtonRefresh, &TImageButton::clicked, this, [this] { FPlayback->Reload(); });
  connect(ButtonBrowse, &TImageButton::clicked, this, [this] { (void)OpenUrl(LabelURL->text()); });

  FBrowser = new TExWebBrower(PanelPlay);
  FBrowser->SetShowScroll(true);
  FPlayback = new TPlayback(FBrowser, this);
  connect(FPlayback, &TPlayback::AddressChanged, this, &TDetailForm2::SetURL);
  connect(FPlayback, &TPlayback::DocumentComplete, this, [this] {
    if (FClosing) close();
  });

  PanelSelSite = new QWidget(this);
  PanelSelEp = new QWidget(this);
  int i = 0;
  for (QWidget* panel : {PanelSelSite, PanelSelEp}) {
    panel->setObjectName(i == 0 ? QStringLiteral("PanelSelSite") : QStringLiteral("PanelSelEp"));
    Paint(panel, QColor(0x27, 0x2A, 0x32));
    panel->resize(306, 300);
    panel->hide();
    ++i;
  }
  PanelSelSiteContainer = ScrollArea(PanelSelSite, "PanelSelSiteContainer", &FSelSiteList);
  PanelSelEpContainer = ScrollArea(PanelSelEp, "PanelSelEpContainer", &FSelEpList);
  for (QWidget* c : {PanelSelSiteContainer, PanelSelEpContainer}) {
    c->installEventFilter(this);
    c->setMouseTracking(true);
  }
  VScrollBarSelSite = MakeChild<TVScrollBar>(PanelSelSite, "VScrollBarSelSite", {298, 0, 8, 100});
  VScrollBarSelEp = MakeChild<TVScrollBar>(PanelSelEp, "VScrollBarSelEp", {298, 0, 8, 100});
  VScrollBarSelSite->m_OnScroll = [this](TVScrollBar*, int& p) { ScrollContainer(FSelSiteList, p); };
  VScrollBarSelEp->m_OnScroll = [this](TVScrollBar*, int& p) { ScrollContainer(FSelEpList, p); };
  for (TVScrollBar* bar : {VScrollBarSelSite, VScrollBarSelEp}) {
    InstallScrollPictures(bar);
    bar->hide();
  }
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
  PanelSiteList->setGeometry(30, body.height() - kSiteListHeight - 20, body.width() - 60, kSiteListHeight);
  ImageSiteSplitter->setGeometry(ImageSiteSplitter->x(), 44, PanelSiteList->width() - ImageSiteSplitter->x(),
                                 1);
  PanelSiteListContainer->setGeometry(0, 56, PanelSiteList->width(), kSiteListHeight - 56);
  const int listTop = kHeaderHeight;
  const int listBottom = PanelSiteList->isVisibleTo(PanelDetail) ? PanelSiteList->y() : body.height();
  PanelEpList->setGeometry(30, listTop, body.width() - 30 - 12, qMax(0, listBottom - listTop));
  const int monthHeight = PanelMonth->isVisibleTo(PanelEpList) ? 43 : 0;
  PanelMonth->setGeometry(0, 0, PanelEpList->width() - 10, 43);
  PanelEpListContainer->setGeometry(0, monthHeight, PanelEpList->width() - 10,
                                    PanelEpList->height() - monthHeight);
  FEpGrid->resize(PanelEpListContainer->width(), qMax(FEpGrid->height(), PanelEpListContainer->height()));
  VScrollBarEpPage->setGeometry(PanelEpList->width() - 8, monthHeight, 8, PanelEpListContainer->height());
  PlaceIndicators();

  PanelHeader->setGeometry(0, 0, body.width(), kPlayHeaderHeight);
  ButtonBack->move(10, 7);
  ButtonRefresh->move(42, 7);
  LabelURL->move(80, 13);
  SetURL(LabelURL->text());
  x = PanelHeader->width() - 8;
  for (TImageSwitch* s : {ButtonSelEp, ButtonSelSite, ButtonPage, ButtonMode, ButtonVideo}) {
    x -= s->width();
    s->move(x, (kPlayHeaderHeight - s->height()) / 2);
    x -= 6;
  }
  FBrowser->setGeometry(0, kPlayHeaderHeight, body.width(), body.height() - kPlayHeaderHeight);
  // Placed even while hidden: a play lays out the episode selector before
  // it is first opened.
  PlaceSelector(PanelSelSite, PanelSelSiteContainer, VScrollBarSelSite, 0);
  PlaceSelector(PanelSelEp, PanelSelEpContainer, VScrollBarSelEp, 2);
}

void TDetailForm2::PlaceSelector(QWidget* panel, QWidget* container, QWidget* bar, int inset) {
  panel->setGeometry(width() - panel->width() - inset, PanelPlay->y() + kPlayHeaderHeight, panel->width(),
                     PanelPlay->height() - kPlayHeaderHeight);
  container->setGeometry(0, 0, panel->width() - 8, panel->height());
  bar->setGeometry(panel->width() - 8, 0, 8, panel->height());
}

// ---- data ------------------------------------------------------------------------------

void TDetailForm2::SetData(const IResourceInfoPtr& info, const IEpisodeMgrPtr& eps) {
  LogLow(QStringLiteral("TDetailForm2.SetData"));
  if (FResInfo && info && info->GetResID() == FResInfo->GetResID()) return;
  if (FEpMgr) FEpMgr->Unsubscribe(this);
  FPendingPlay.Pending = false;
  InitResInfo(info);
  ClearEpisodeArea();
  FPager.Reset();
  FDatePager.Reset();
  SetEpisode(QString());
  SetSite(QString());
  FId = info ? info->GetResID() : QString();
  FEpMgr = eps;
  if (!FEpMgr) return;
  FEpMgr->InitData();
  FEpMgr->Subscribe(this);  // delivers the current state at once
}

void TDetailForm2::ClearEpisodeArea() {
  PanelMonth->hide();
  DestroyTabs();
  qDeleteAll(FMonthMap);
  FMonthMap.clear();
  qDeleteAll(FEpMap);
  FEpMap.clear();
  qDeleteAll(FSiteMap);
  FSiteMap.clear();
  qDeleteAll(FSiteSelMap);
  FSiteSelMap.clear();
  ShowIndicators({});
  Relayout();
}

void TDetailForm2::DestroyTabs() {
  qDeleteAll(FTabMap);
  FTabMap.clear();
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
  setWindowTitle(info->GetResName());
  LabelCaption->setText(windowTitle());
  LabelCaption->adjustSize();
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
  Follow->SetActiveImg(value ? 2 : 0);
}

void TDetailForm2::SetSite(const QString& code) {
  FSite = code;
  if (code.isEmpty()) {
    PanelSiteList->hide();
    Relayout();
    return;
  }
  const QPixmap logo = SiteLogo(SiteIndex(code));
  if (!logo.isNull()) ImageCurSite->SetPicture(logo);
  LabelCurSite->setText(SiteDisplayName(code));
  LabelCurSite->adjustSize();
  LabelSiteCount->move(LabelCurSite->geometry().right() + 1 + 20, LabelCurSite->y());
  ButtonSwitchSite->move(LabelSiteCount->geometry().right() + 1 + 20, ButtonSwitchSite->y());
  ImageSiteSplitter->move(ButtonSwitchSite->x() + 50, ImageSiteSplitter->y());
  const bool wasHidden = !PanelSiteList->isVisibleTo(PanelDetail);
  PanelSiteList->show();
  if (wasHidden)
    Relayout();
  else
    ImageSiteSplitter->resize(PanelSiteList->width() - ImageSiteSplitter->x(), 1);
}

void TDetailForm2::ShowIndicators(std::initializer_list<QLabel*> shown) {
  const bool any = shown.size() > 0;
  ImageNoRes->setVisible(any);
  if (any) ImageNoRes->raise();
  for (QLabel* l : {LabelNoRes1, LabelNoRes2, LabelError1, LabelError2}) {
    const bool show = std::find(shown.begin(), shown.end(), l) != shown.end();
    l->setVisible(show);
    if (show) l->raise();
  }
}

bool TDetailForm2::Numbered() const { return !FResInfo || FResInfo->GetCategory() <= rc_CartoonShow; }

void TDetailForm2::ShowLoading(bool on) {
  if (on) {
    ShowIndicators({});
    ImageLoading->SetAnimate(true);
    ImageLoading->show();
    ImageLoading->raise();
  } else {
    ImageLoading->SetAnimate(false);
    ImageLoading->hide();
  }
}

void TDetailForm2::PlaceIndicators() {
  const int w = PanelEpListContainer->width();
  ImageLoading->move((w - ImageLoading->width()) / 2,
                     (PanelEpListContainer->height() - ImageLoading->height()) / 2);
  ImageNoRes->move((w - ImageNoRes->width()) / 2, 20);
  const int below = ImageNoRes->geometry().bottom() + 1;
  for (const auto& [first, second] :
       {std::pair{LabelNoRes1, LabelNoRes2}, std::pair{LabelError1, LabelError2}}) {
    const int left = (w - first->width() - second->width()) / 2;
    first->move(left, below);
    second->move(left + first->width(), below);
  }
}

void TDetailForm2::OnEpMgrChanged(IEpisodeMgr& mgr) {
  switch (mgr.GetState()) {
    case esFailed:
      ShowLoading(false);
      ShowIndicators({LabelError1, LabelError2});
      return;
    case esCreated:
      return;
    case esInitialized:
      ShowLoading(true);
      return;
    case esEpReady:
    case esAllEpReady:
      break;
  }
  ShowLoading(false);
  if (mgr.GetEpCount() < 1) {
    ShowIndicators({LabelNoRes1, LabelNoRes2});
    return;
  }
  ShowIndicators({});
  if (FResInfo && IsNumberedByMiddleKey(mgr)) FResInfo->SetCategory(rc_EpisodeShow);
  InitResInfo(FResInfo);
  DestroyTabs();
  ShowPageTabs();
  const bool numbered = Numbered();
  if (numbered) {
    OpenLastPlayedPage(mgr, FPager, FResInfo ? FResInfo->GetLastPlayedEp() : QString());
    if (TImageTab* tab = FTabMap.value(FPager.GetPageIdx())) tab->SetSelected(true);
  } else {
    if (FDatePager.Year == 0 && !FTabMap.isEmpty()) FDatePager.Year = FTabMap.lastKey();
    if (FDatePager.Year != 0)
      if (TImageTab* tab = FTabMap.value(FDatePager.Year); tab && !tab->Selected()) tab->SetSelected(true);
  }
  if (FPendingPlay.Pending) {
    const TPendingPlay pending = FPendingPlay;
    FPendingPlay.Pending = false;
    if (pending.Next)
      PlayNext(pending.ep, pending.site);
    else
      Play(pending.ep, pending.site);
  }
}

// ---- tabs, grid and lists ----------------------------------------------------------------

TImageTab* TDetailForm2::MakeTab(QWidget* parent, bool month) {
  const TImageSwitch* style = month ? ImageSwitchMonth : ImageSwitch1;
  auto* tab = new TImageTab(parent);
  tab->setFont(style->font());
  tab->SetImg(0, style->Img(0));
  tab->SetImg(1, style->Img(1));
  tab->SetActiveImg(0);
  tab->SetStretch(true);
  tab->SelectedFontC = month ? QColor(Qt::white) : kLink;
  tab->NonSelectedFontC = month ? kLink : QColor(0x66, 0x66, 0x66);
  tab->setGeometry(style->geometry());
  zefo::TextColor(tab, tab->NonSelectedFontC);
  tab->show();
  return tab;
}

void TDetailForm2::ShowPageTabs() {
  if (!FEpMgr) return;
  QStringList keys;
  for (int i = 0; i < FEpMgr->GetEpCount(); ++i) keys << FEpMgr->GetEpByIdx(i);
  const bool numbered = Numbered();
  if (numbered) {
    FPager.LoadAllEp(keys);
    int left = 30;
    for (const TPageTab& page : PageTabs(FPager)) {
      TImageTab* tab = MakeTab(Panel3, false);
      tab->FOnSelected = [this](TImageTab* t) { PageTabSelected(t); };
      tab->move(left, tab->y());
      tab->SetText(QStringLiteral("%1-%2").arg(page.first).arg(page.last));
      tab->Tag = page.index;
      FTabMap.insert(page.index, tab);
      left = tab->geometry().right() + 1 + 3;
    }
  } else {
    FDatePager.LoadAllEp(keys);
    int k = 0;
    for (const int year : YearTabs(FDatePager)) {
      TImageTab* tab = MakeTab(Panel3, false);
      tab->FOnSelected = [this](TImageTab* t) { YearTabSelected(t); };
      tab->move(30 + k++ * 88, tab->y());
      tab->SetText(QString::number(year));
      tab->Tag = year;
      FTabMap.insert(year, tab);
    }
    if (FDatePager.Year == 0) FDatePager.Year = FDatePager.GetMaxYear();
  }
}

void TDetailForm2::ShowMonthTabs() {
  PanelMonth->show();
  Relayout();
  const std::vector<int> shown = zefo::MonthTabs(FDatePager);
  int left = 0;
  for (int m = 12; m >= 1; --m) {
    TImageTab* tab = FMonthMap.value(m);
    if (!tab) {
      tab = MakeTab(PanelMonth, true);
      tab->FOnSelected = [this](TImageTab* t) { MonthTabSelected(t); };
      FMonthMap.insert(m, tab);
    }
    if (std::find(shown.begin(), shown.end(), m) == shown.end()) {
      tab->hide();
      continue;
    }
    tab->show();
    tab->move(left, tab->y());
    left = tab->geometry().right() + 1 + 3;
    tab->SetText(QStringLiteral("%1月").arg(m));
    tab->Tag = m;
  }
}

void TDetailForm2::PageTabSelected(TImageTab* tab) {
  for (TImageTab* t : std::as_const(FTabMap)) {
    if (t == tab) {
      FPager.SetPageIdx(t->Tag);
      ShowEpisodes();
    } else {
      t->SetSelected(false);
    }
  }
}

void TDetailForm2::MonthTabSelected(TImageTab* tab) {
  for (TImageTab* t : std::as_const(FMonthMap)) {
    if (t == tab) {
      FDatePager.Month = t->Tag;
      ShowEpisodes();
    } else {
      t->SetSelected(false);
    }
  }
}

void TDetailForm2::YearTabSelected(TImageTab* tab) {
  for (TImageTab* t : std::as_const(FTabMap))
    if (t != tab) t->SetSelected(false);
  ChooseYear(FDatePager, tab->Tag);
  ShowMonthTabs();
  if (TImageTab* month = FMonthMap.value(FDatePager.Month); month && month->isVisibleTo(PanelMonth))
    month->SetSelected(true);
}

void TDetailForm2::PlaceLabel(TEpLabel* label, int& x, int& y, int width) {
  label->show();
  if (x + label->width() > width) {
    x = 0;
    y += label->height() + 20;
  }
  label->move(x, y);
  x = label->geometry().right() + 1 + 14;
  if (label->Selected()) label->SetSelected(true);
  label->SetPlayed(FEpMgr->GetEpPlayed(label->Episode));
}

void TDetailForm2::SetEpText(TEpLabel* label, const QString& text) {
  // A long episode with a part marker ("1024-2") takes a smaller font
  // rather than leaving the label.
  QFont font = Font(14);
  while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(text) > label->width() - 4)
    font.setPixelSize(font.pixelSize() - 1);
  label->setFont(font);
  label->setText(text);
}

TEpLabel* TDetailForm2::GridLabel(const QString& key, bool dated) {
  if (TEpLabel* label = FEpMap.value(key)) return label;
  auto* label = new TEpLabel(FEpGrid);
  label->setObjectName(QStringLiteral("EpLabel"));
  label->Episode = key;
  if (dated) {
    label->resize(306, label->height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (const IItemInfoPtr item = FEpMgr->GetEp(key, QString())) {
      const QString title = FEpMgr->GetEPTitle(key);
      const QString text = title.isEmpty() ? item->GetDisplayedep() : title;
      label->setToolTip(PlainToolTip(item->GetDisplayedep() + QLatin1Char(' ') + text));
      label->setText(QStringLiteral("   ") + text);
    } else {
      label->setText(QStringLiteral("   ") + key.left(8));
    }
  }
  label->OnClick = [this](TColoredLabel* l) { epClick(static_cast<TEpLabel*>(l)); };
  label->FOnSelected = [this](TColoredLabel* l) { EpSelected(static_cast<TEpLabel*>(l)); };
  label->SetPlayed(FEpMgr->GetEpPlayed(key));
  FEpMap.insert(key, label);
  return label;
}

void TDetailForm2::ShowEpisodes() {
  if (!FEpMgr) return;
  VScrollBarEpPage->SetPosition(0);
  ScrollContainer(FEpGrid, 0);
  for (TEpLabel* label : std::as_const(FEpMap)) label->hide();
  int x = 0, y = 20;
  const int width = PanelEpListContainer->width();
  const bool numbered = Numbered();
  const QString lastPlayed = FResInfo ? FResInfo->GetLastPlayedEp() : QString();
  if (numbered) {
    for (const TEpisodeCell& cell : PageEpisodes(*FEpMgr, FPager)) {
      TEpLabel* label = GridLabel(cell.key, false);
      SetEpText(label, cell.text);  // a part marker may come with a later site
      PlaceLabel(label, x, y, width);
      // The record keeps the displayed episode of the last play: an episode
      // in parts opens on its first part.
      if (FCurEp.isEmpty() &&
          (lastPlayed.isEmpty() || lastPlayed == cell.key || lastPlayed == cell.episode)) {
        label->SetSelected(true);
        SetEpisode(cell.key);
      }
    }
  } else {
    QStringList month;
    FDatePager.QueryCurEps(month);
    for (auto it = month.crbegin(); it != month.crend(); ++it) {
      const QString& key = *it;
      if (!IsDateKey(key) || !FEpMgr->HasEpisode(key)) continue;
      TEpLabel* label = GridLabel(key, true);
      PlaceLabel(label, x, y, width);
      if (FCurEp.isEmpty()) {
        label->SetSelected(true);
        SetEpisode(key);
      }
    }
  }
  UpdateEpListScroll();
}

void TDetailForm2::UpdateEpListScroll() {
  VScrollBarEpPage->hide();
  int bottom = -1;
  for (TEpLabel* label : std::as_const(FEpMap))
    if (label->isVisibleTo(FEpGrid)) bottom = qMax(bottom, label->geometry().bottom() + 1);
  FEpGrid->resize(PanelEpListContainer->width(), qMax(PanelEpListContainer->height(), bottom + 20));
  if (bottom < 0) return;
  if (PanelEpListContainer->height() < bottom + 20) {
    VScrollBarEpPage->setMax(bottom + 20);
    VScrollBarEpPage->setPageSize(PanelEpListContainer->height());
    VScrollBarEpPage->show();
  }
}

void TDetailForm2::EpSelected(TEpLabel* label) {
  for (TEpLabel* other : std::as_const(FEpMap))
    if (other != label && other->Selected()) other->SetSelected(false);
  if (FSite.isEmpty()) {
    if (!FEpMgr->GetLastPlaySite().isEmpty())
      SetSite(FEpMgr->GetLastPlaySite());
    else if (const IItemInfoPtr item = FEpMgr->GetEp(label->Episode, QString()))
      SetSite(item->GetsourceOfSite());
  }
  LabelSiteCount->setText(QString::asprintf("等%2d个源", FEpMgr->GetEpSitesCount(label->Episode)));
  LabelSiteCount->adjustSize();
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

void TDetailForm2::ShowSiteList() {
  if (!FEpMgr) return;
  for (TSiteItem* item : std::as_const(FSiteMap)) item->hide();
  int x = 0, y = 0;
  const int count = FEpMgr->GetEpSitesCount(FCurEp);
  for (int i = 0; i < count; ++i) {
    const ISiteInfoPtr site = FEpMgr->GetEpSite(FCurEp, i);
    if (!site) continue;
    TSiteItem* item = FSiteMap.value(site->GetName());
    if (!item) {
      item = new TSiteItem(this, TSiteItemForm::Instance());
      item->setParent(PanelSiteListContainer);
      item->resize(220, 32);
      item->HlColor = QColor(0xE4, 0xE8, 0xEC);
      item->DefTxColor = QColor(0x66, 0x66, 0x66);
      item->OnClick = [this](TSiteItem* it) { SiteItemClick(it); };
      item->SetData(site);
      FSiteMap.insert(site->GetName(), item);
    }
    item->show();
    if (x + 220 > PanelSiteListContainer->width()) {
      y += item->height();
      x = 0;
    }
    item->move(x, y);
    item->OnSelected = [this](TSiteItem* it) { SiteItemSelected(it); };
    item->SetSelected(site->GetName() == FSite);
    x += item->width();
  }
}

void TDetailForm2::SiteItemClick(TSiteItem* item) {
  SetSite(item->GetSite()->GetName());
  item->SetSelected(true);
}

void TDetailForm2::SiteItemSelected(TSiteItem* item) {
  for (TSiteItem* other : std::as_const(FSiteMap))
    if (other != item && other->Selected()) other->SetSelected(false);
}

void TDetailForm2::ToggleSelector(QWidget* panel, QWidget* container, QWidget* bar, TImageSwitch* button,
                                  QWidget* other, TImageSwitch* otherButton, int inset,
                                  const std::function<void()>& beforeShown) {
  if (panel->isVisible()) {
    panel->hide();
    button->SetActiveImg(1);
    return;
  }
  button->SetActiveImg(0);
  otherButton->SetActiveImg(1);
  PlaceSelector(panel, container, bar, inset);
  if (beforeShown) beforeShown();
  panel->show();
  panel->raise();
  other->hide();
}

void TDetailForm2::SelEpClick() {
  ToggleSelector(PanelSelEp, PanelSelEpContainer, VScrollBarSelEp, ButtonSelEp, PanelSelSite, ButtonSelSite,
                 2, {});
}

void TDetailForm2::SelSiteClick() {
  ToggleSelector(PanelSelSite, PanelSelSiteContainer, VScrollBarSelSite, ButtonSelSite, PanelSelEp,
                 ButtonSelEp, 0, [this] { ShowSiteSelector(); });
}

void TDetailForm2::ShowSiteSelector() {
  if (!FEpMgr) return;
  for (TSiteItem* item : std::as_const(FSiteSelMap)) item->hide();
  int x = 0, y = 0, bottom = 0;
  const int count = FEpMgr->GetEpSitesCount(FCurEp);
  for (int i = 0; i < count; ++i) {
    const ISiteInfoPtr site = FEpMgr->GetEpSite(FCurEp, i);
    if (!site) continue;
    TSiteItem* item = FSiteSelMap.value(site->GetName());
    if (!item) {
      item = new TSiteItem(this, TSiteItemForm::Instance());
      item->setParent(FSelSiteList);
      item->resize(PanelSelSiteContainer->width() - 8, 32);
      item->HlColor = kLink;
      item->DefTxColor = Qt::white;
      item->HLTxColor = Qt::white;
      if (item->UpdateStatus) {
        zefo::TextColor(item->UpdateStatus, QColor(0xED, 0xEE, 0xF0));
        item->UpdateStatus->move(item->width() - 20 - item->UpdateStatus->width(), item->UpdateStatus->y());
      }
      if (item->SiteName) zefo::TextColor(item->SiteName, QColor(0xED, 0xEE, 0xF0));
      item->OnClick = [this](TSiteItem* it) { SiteSelectorClick(it); };
      item->SetData(site);
      item->ItemOut();
      FSiteSelMap.insert(site->GetName(), item);
    }
    item->show();
    if (x + 220 > PanelSelSiteContainer->width()) {
      y += item->height();
      x = 0;
    }
    item->move(x, y);
    x += item->width();
    bottom = qMax(bottom, item->geometry().bottom() + 1);
  }
  FSelSiteList->resize(PanelSelSiteContainer->width(), qMax(bottom, PanelSelSiteContainer->height()));
  VScrollBarSelSite->setVisible(PanelSelSiteContainer->height() < bottom);
  VScrollBarSelSite->setMax(bottom);
  VScrollBarSelSite->setPageSize(PanelSelSite->height());
}

void TDetailForm2::SiteSelectorClick(TSiteItem* item) {
  SetSite(item->GetSite()->GetName());
  Play(FCurEp, FSite);
}

void TDetailForm2::ShowEpSelector() {
  VScrollBarSelEp->SetPosition(0);
  ScrollContainer(FSelEpList, 0);
  qDeleteAll(FSelEpList->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  if (!FEpMgr) return;
  // Numbered shows as the grid has them, dated ones newest first.
  const bool numbered = Numbered();
  std::vector<TEpisodeCell> cells;
  if (numbered) {
    cells = SelectorEpisodes(*FEpMgr);
  } else {
    for (int i = FEpMgr->GetEpCount() - 1; i >= 0; --i) {
      const QString key = FEpMgr->GetEpByIdx(i);
      const IItemInfoPtr item = FEpMgr->GetEp(key, QString());
      if (!item) continue;
      const QString title = FEpMgr->GetEPTitle(key);
      cells.push_back({key, item->GetDisplayedep(), title.isEmpty() ? item->GetDisplayedep() : title});
    }
  }
  const int width = PanelSelEpContainer->width();
  int x = 10, y = 10, bottom = 0;
  for (const TEpisodeCell& cell : cells) {
    const QString& key = cell.key;
    auto* label = new TEpLabel2(FSelEpList);
    label->CL_TX_NOTSELECTED = QColor(0x70, 0x75, 0x7F);
    if (numbered) {
      SetEpText(label, cell.text);
    } else {
      label->setText(QStringLiteral("  ") + cell.text);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      label->resize(275, label->height());
    }
    label->setToolTip(PlainToolTip(label->text()));
    label->Episode = key;
    label->OnClick = [this](TColoredLabel* l) { epClick(static_cast<TEpLabel*>(l)); };
    label->FOnSelected = [this](TColoredLabel* l) { EpSelectorSelected(static_cast<TEpLabel*>(l)); };
    if (x + label->width() > width) {
      y += label->height() + 10;
      x = 10;
    }
    label->move(x, y);
    label->SetPlayed(FEpMgr->GetEpPlayed(key));
    label->SetSelected(key == FCurEp);
    label->show();
    x += label->width() + 10;
    bottom = qMax(bottom, label->geometry().bottom() + 1);
  }
  FSelEpList->resize(width, qMax(bottom + 10, PanelSelEpContainer->height()));
  const bool scroll = PanelSelEp->height() < bottom;
  VScrollBarSelEp->setMin(0);
  VScrollBarSelEp->setMax(bottom + 10);
  VScrollBarSelEp->setPageSize(PanelSelEp->height());
  VScrollBarSelEp->SetPosition(0);
  VScrollBarSelEp->setVisible(scroll);
}

void TDetailForm2::EpSelectorSelected(TEpLabel* label) {
  for (TEpLabel* other : FSelEpList->findChildren<TEpLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (other != label && other->Selected()) other->SetSelected(false);
  if (TEpLabel* grid = FEpMap.value(label->Episode)) EpSelected(grid);
}

void TDetailForm2::ScrollContainer(QWidget* content, int position) {
  content->move(0, -position);
  content->setProperty("scrollTag", position);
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
    (void)OpenUrl(item->GetsourceUrl());
  } else {
    setWindowTitle(
        QStringLiteral("%1 %2").arg(FResInfo ? FResInfo->GetResName() : QString(), item->GetDisplayedep()));
    LabelCaption->setText(windowTitle());
    LabelCaption->adjustSize();
    PanelPlay->raise();
    for (QWidget* panel : {PanelSelSite, PanelSelEp})
      if (panel->isVisible()) panel->raise();
    ShowEpSelector();
    if (TEpLabel* label = FEpMap.value(FCurEp)) label->SetSelected(true);
    const bool video = SupportsVideoMode(FSite);
    FPlayback->Open(item->GetsourceUrl(), video);
    ButtonMode->SetActiveImg(FPlayback->PlayMode() == pmVideo ? 0 : 1);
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
  Play(NextEpisode(*FEpMgr, episode), site);
}

void TDetailForm2::ReportProgress(const IItemInfoPtr& item) {
  auto request =
      std::make_shared<TWatchProgress>(nullptr, FLoginName ? FLoginName() : QString(), item->GetDisplayedep(),
                                       item->GetMin(), item->GetDuration(), FId, FSite);
  RunRequest(nullptr, request);  // nobody reads the reply
}

void TDetailForm2::SetPlayMode(TPlayMode mode) {
  QString page;
  if (FEpMgr)
    if (const IItemInfoPtr item = FEpMgr->GetEp(FCurEp, FSite)) page = item->GetsourceUrl();
  FPlayback->SetPlayMode(mode, page);
  ButtonMode->SetActiveImg(mode == pmVideo ? 0 : 1);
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

void TDetailForm2::ShowDetailPanel() { PanelDetail->raise(); }

void TDetailForm2::SetURL(const QString& text) {
  LabelURL->setText(text);
  LabelURL->adjustSize();
  if (LabelURL->width() > 607) LabelURL->resize(607, LabelURL->height());
  ButtonBrowse->move(LabelURL->geometry().right() + 1 + 6, (kPlayHeaderHeight - ButtonBrowse->height()) / 2);
  ButtonBrowse->setVisible(!text.isEmpty());
}

// ---- frame -------------------------------------------------------------------------------------

void TDetailForm2::Maximize() {
  showMaximized();
  if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
  ButtonMax->hide();
  ButtonRestore->show();
}

void TDetailForm2::Restore() {
  showNormal();
  ButtonRestore->hide();
  ButtonMax->show();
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
  if (!StartResize(*this, pos, kResizeZone) && MovesWindow(pos)) FSystemMove(windowHandle());
}

bool TDetailForm2::MovesWindow(QPoint pos) const {
  // Presses that a child ignored come up here as well. Only the frame, the
  // title bar and the two headers move the window: a press on an episode
  // label, a site entry or a button that slips a little must stay a click
  // (the platform would take its release for the end of a move).
  const QWidget* under = childAt(pos);
  return !under || under == Image1 || under == Panel3 || under == PanelHeader;
}

void TDetailForm2::mouseMoveEvent(QMouseEvent* event) {
  ShowResizeCursor(*this, event->position().toPoint(), kResizeZone);
}

void TDetailForm2::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (event->position().y() < kTitleHeight)
    isMaximized() ? Restore() : Maximize();
  else
    ButtonRestore->isVisible() ? Restore() : Maximize();
}

void TDetailForm2::wheelEvent(QWheelEvent* event) {
  TVScrollBar* bars[] = {VScrollBarEpPage, VScrollBarSelSite, VScrollBarSelEp};
  QWidget* contents[] = {FEpGrid, FSelSiteList, FSelEpList};
  TVScrollBar* bar = bars[FActiveScroll];
  if (!bar->isVisible()) return;
  // A notch of 120 moves 40 pixels; the bar clamps and reports.
  bar->SetPosition(contents[FActiveScroll]->property("scrollTag").toInt() - event->angleDelta().y() / 3);
}

bool TDetailForm2::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseMove || type == QEvent::Enter) {
    if (watched == PanelEpListContainer) FActiveScroll = 0;
    if (watched == PanelSelSiteContainer) FActiveScroll = 1;
    if (watched == PanelSelEpContainer) FActiveScroll = 2;
  }
  if (watched == LabelURL && (type == QEvent::Enter || type == QEvent::Leave)) {
    QFont font = LabelURL->font();
    font.setUnderline(type == QEvent::Enter);
    LabelURL->setFont(font);
  }
  // The mode buttons' hover: lit on entering, back to the mode on leaving.
  if (type == QEvent::Enter && (watched == ButtonVideo || watched == ButtonPage))
    static_cast<TImageSwitch*>(watched)->SetActiveImg(1);
  if (type == QEvent::Leave && watched == ButtonVideo)
    ButtonVideo->SetActiveImg(PlayMode() == pmVideo ? 1 : 0);
  if (type == QEvent::Leave && watched == ButtonPage) ButtonPage->SetActiveImg(PlayMode() == pmPage ? 1 : 0);

  if (type == QEvent::MouseButtonDblClick && watched == Image1) {
    isMaximized() ? Restore() : Maximize();
    return true;
  }
  if (type != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
    return QWidget::eventFilter(watched, event);

  if (watched == Follow) {
    if (FFollowed) {
      if (OnCancelFollow) {
        OnCancelFollow(FId);
        SetFollowed(false);
      }
    } else if (OnFollow) {
      OnFollow(FResInfo);
      SetFollowed(true);
    }
  } else if (watched == LabelNoRes2) {
    (void)OpenUrl(ServiceConfig::ForumUrl() + QStringLiteral("/thread-3362-1.html"));
  } else if (watched == LabelError2) {
    if (FEpMgr) FEpMgr->Update();
  } else if (watched == LabelURL) {
    (void)OpenUrl(LabelURL->text());
  } else if (watched == ButtonVideo) {
    SetPlayMode(pmVideo);
    ButtonPage->SetActiveImg(0);
  } else if (watched == ButtonPage) {
    SetPlayMode(pmPage);
    ButtonVideo->SetActiveImg(0);
  } else if (watched == ButtonMode) {
    const bool toVideo = PlayMode() == pmPage;
    SetPlayMode(toVideo ? pmVideo : pmPage);
    (toVideo ? ButtonPage : ButtonVideo)->SetActiveImg(0);
    (toVideo ? ButtonVideo : ButtonPage)->SetActiveImg(1);
  } else if (watched == ButtonSelEp) {
    SelEpClick();
  } else if (watched == ButtonSelSite) {
    SelSiteClick();
  }
  return QWidget::eventFilter(watched, event);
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
  ShowEpisodes();
  ShowSiteList();
  update();
}

void TDetailForm2::closeEvent(QCloseEvent* event) {
  if (FClosing) {
    event->accept();
    return;
  }
  // Playback stops at once and the window goes out of sight; it is freed
  // once the blank page has loaded (or after a moment if the view never
  // says so).
  FClosing = true;
  FPlayback->Blank();
  hide();
  event->ignore();
  QTimer::singleShot(2000, this, [this] { close(); });
}

}  // namespace zefo
