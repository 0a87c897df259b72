/*
 * Builds the main panel: a frameless window whose body holds the header, the follow and recent
 * lists and the search panel, slid by TEdgeDock and reached through a tray. The constructor builds
 * the widgets in order, then wires the session's signals to the lists, the popup manager and the
 * side windows. The session drives the content, and the form passes user actions back to it.
 * FCanClose gates closing: only Exit lets closeEvent store state and end the process, while any
 * other close hides the panel. The body's layout and painting run from an event filter on FBody.
 */
#include "ui/main/FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include "platform/SkipTaskbar.h"
#include "session/Session.h"
#include "session/StartupChain.h"
#include "shell/CommandLine.h"
#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/UserInfo.h"
#include "ui/main/EdgeDock.h"
#include "ui/main/EntryMenu.h"
#include "ui/main/FollowListView.h"
#include "ui/main/ListArea.h"
#include "ui/main/MainHeader.h"
#include "ui/main/MainTray.h"
#include "ui/main/SideWindows.h"
#include "ui/main/entries/ScrolledList.h"
#include "ui/main/popups/PopupMgr.h"
#include "ui/main/recent/RecentListView.h"
#include "ui/main/search/SearchPanel.h"
#include "ui/maintenance/ClosePrompt.h"
#include "ui/maintenance/MessageWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

constexpr int kWidth = 292;
constexpr int kHeight = 631;
// A y far below any screen where a panel started for the tray is parked. ShowMainForm and
// closeEvent recognise the parked panel by this exact value.
constexpr int kTrayTop = 30000;
// Top of the list area in the body. The frame in PaintBody starts 5 pixels above it.
constexpr int kListTop = 162;
const QColor kStripColor(0xDA, 0xDE, 0xE1);
const QColor kFrameColor(0xB1, 0xB9, 0xBC);

}  // namespace

TMainForm::TMainForm(TSession& session, const QStringList& args, TMainFormWindows windows, QWidget* parent)
    // An ordinary window, not a tool window: managers place tool windows
    // themselves (weston's XWayland) and give them no keyboard focus.
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      FSession(session),
      FWindows(std::make_unique<TSideWindows>(session, std::move(windows), this)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Zefo"));
  // With a tray the panel is found through its icon, not the taskbar;
  // without one it keeps a taskbar button, so that it can always be found.
  if (TMainTray::Available())
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
      SetSkipTaskbar(x11->connection(), winId());
  setFont(UiFont(9));
  resize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  // Everything shown lies on the body, which docking slides inside the window.
  FBody = new QWidget(this);
  FBody->setObjectName(QStringLiteral("PanelBody"));
  // The filter runs LayOutBody and PaintBody on the body's resize and paint events. It returns
  // false, so the body still handles those events itself.
  FBody->installEventFilter(this);

  FHeader = new TMainHeader(FBody);
  connect(FHeader->ButtonMin, &TImageButton::Clicked, this, &TMainForm::HideToTray);
  connect(FHeader->ButtonClose, &TImageButton::Clicked, this, &TMainForm::ButtonCloseClick);
  connect(FHeader->ButtonMenu, &TImageButton::Clicked, this, [this] {
    FTray->PopupMenuAt(FHeader->ButtonMenu->mapToGlobal(QPoint(0, FHeader->ButtonMenu->height())));
  });
  connect(FHeader, &TMainHeader::PageRequested, this, &TMainForm::SwitchPage);
  connect(FHeader, &TMainHeader::LibraryRequested, this, &TMainForm::OpenResourceForm);
  connect(FHeader, &TMainHeader::ProfileClicked, this, &TMainForm::OnProfileClicked);
  // The entry events built here read JvMenuResList only when a context menu is requested, so the
  // menu can be made later in BuildTrayAndMenus.
  BuildLists();
  connect(FHeader, &TMainHeader::SearchRequested, this, &TMainForm::OpenSearch);
  BuildTrayAndMenus();
  // Made after the header, whose background and name images become its drag handles.
  FDock = new TEdgeDock(this, FBody);
  FDock->AddDragHandle(FHeader->ImageBG);
  FDock->AddDragHandle(FHeader->ImageName);

  FHeader->LabelVersion->setText(GetProductVersion());
  FPopupMgr = std::make_unique<TPopupManager>();
  FPopupMgr->OnId = [this](const QString& id) { OpenDetails(id); };
  FPopupMgr->OnFollow = [this](const IResourceInfoPtr& info) { FSession.Follow(info); };
  FPopupMgr->OnMarkRead = [this](const QString& id) { FSession.MarkRead(id); };
  FPopupMgr->UseSystemNotification = [this] { return FSession.Config().SystemNotification(); };
  // The second function tells the popup manager whether the panel is docked away.
  FPopupMgr->SetPanel(this, [this] { return FDock->State() == TDockState::DockedAway; });
  FPopupMgr->OnShowList = [this] {
    if (FSearch->isVisible()) FSearch->Close();
    SwitchPage(1);
    ShowMainForm();
  };
  // Must follow BuildLists and the popup manager, because MarkedRead connects directly to
  // FFollowList and the handlers use FPopupMgr.
  ConnectSession();
  SwitchPage(1);
  // Applies the configured stay-on-top flag before the first show.
  OnTopChanged();
  // "-tray" parks the window off-screen until the tray shows it; without a
  // tray it starts minimised instead.
  FDock->RestoreHeight(FSession.Config());
  // StartPosition reads width(), so it comes after resize.
  FHomePos = StartPosition();
  // The switch counts as present only when FindSwitch returns more than zero.
  const bool hidden = FindSwitch(args, QStringLiteral("-tray")) > 0;
  move(hidden && TMainTray::Available() ? QPoint(FHomePos.x(), kTrayTop) : FHomePos);
  if (hidden && !TMainTray::Available()) setWindowState(Qt::WindowMinimized);
  TimerRefreshTimeDisplay = new QTimer(this);
  TimerRefreshTimeDisplay->setInterval(DelayMs(TDelay::RelativeTimeRefresh));
  connect(TimerRefreshTimeDisplay, &QTimer::timeout, this, &TMainForm::RefreshTimeDisplays);
  TimerRefreshTimeDisplay->start();
  // A first run opens the beginner's guide.
  FFirstLogin = FSession.User().FirstLogin();
  // FFirstLogin is true only during this OpenResourceForm call, which passes it to the library
  // window, and is then cleared.
  if (FFirstLogin) {
    OpenResourceForm();
    FFirstLogin = false;
  }
}

// The windows around the panel go first, while it is whole.
TMainForm::~TMainForm() { FWindows.reset(); }

QPoint TMainForm::StartPosition() const {
  // By default at the top, near the right edge of the work area.
  QPoint fallback(x(), 0);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // For example, a work area with right edge 1919 and a width of 292 gives x = 1920 - 292 - 25 =
    // 1603.
    if (area.isValid()) fallback.setX(area.right() + 1 - width() - 25);
  }
  QVector<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->geometry();
  // The stored position, the panel size, every screen's geometry and the fallback all go to
  // RestoredPosition.
  return RestoredPosition(FSession.Config().PanelPosition(), size(), screens, fallback);
}

TLoadingItem* TMainForm::LoadingItem() const { return FLists->LoadingItem(); }
TSubsListResourceItem* TMainForm::FollowItem(const QString& id) const { return FFollowList->Item(id); }

void TMainForm::BuildLists() {
  FLists = new TListArea(FBody);
  FLists->setGeometry(2, kListTop, 288, 467);
  FFollowList = new TFollowListView(FLists->FollowPage());
  FFollowList->Events = EntryEvents();
  FRecentList = new TRecentListView(FLists->RecentPage());
  FRecentList->Events = EntryEvents();
  // The recent list and the search panel share this check against the subscriptions manager.
  FRecentList->IsFollowed = [this](const QString& id) { return FSession.SubscriptionsMgr()->Has(id); };
  FSearch = new TSearchPanel(FBody);
  FSearch->Events = EntryEvents();
  FSearch->IsFollowed = FRecentList->IsFollowed;
  FSearch->OnSearchInLibrary = [this](const QString& keyword) { SearchInLibrary(keyword); };
}

TEntryEvents TMainForm::EntryEvents() {
  TEntryEvents events;
  events.OnOpen = [this](const QString& id) { OpenDetails(id); };
  events.OnPlay = [this](const QString& id, const IResourceInfoPtr& r) {
    LogHigh(QStringLiteral("TDetailForm2.Play %1 %2").arg(id, r ? r->GetLastPlayedEp() : QString()));
    // OpenDetails returns null when the session opened nothing, and then nothing plays. A null r
    // gives an empty episode.
    if (IDetailWindow* detail = OpenDetails(id))
      detail->Play(r ? r->GetLastPlayedEp() : QString(), QString());
  };
  events.OnNext = [this](const QString& id) {
    LogHigh(QStringLiteral("TDetailForm2.PlayNext %1").arg(id));
    // The resource is looked up before the window opens, for its last played episode.
    const IResourceInfoPtr r = FSession.FindResource(id);
    if (IDetailWindow* detail = OpenDetails(id))
      detail->PlayNext(r ? r->GetLastPlayedEp() : QString(), QString());
  };
  events.OnFollow = [this](const IResourceInfoPtr& info) { FSession.Follow(info); };
  events.OnCancelFollow = [this](const QString& id) { FSession.CancelFollow(id); };
  // All three lists share the one entry menu made in BuildTrayAndMenus.
  events.OnContextMenu = [this](TResourceItem* item, const QPoint& at) { JvMenuResList->PopupFor(item, at); };
  return events;
}

void TMainForm::BuildTrayAndMenus() {
  FTray = new TMainTray(this);
  connect(FTray, &TMainTray::ShowRequested, this, &TMainForm::ShowMainForm);
  connect(FTray, &TMainTray::SettingsRequested, this, &TMainForm::ShowSettings);
  connect(FTray, &TMainTray::UpdateRequested, this, &TMainForm::ShowUpdateWindow);
  connect(FTray, &TMainTray::FeedbackRequested, this, [this] { FWindows->OpenFeedback(); });
  connect(FTray, &TMainTray::AboutRequested, this, &TMainForm::ShowAbout);
  connect(FTray, &TMainTray::ExitRequested, this, &TMainForm::Exit);

  JvMenuResList = new TEntryMenu(this);
  JvMenuResList->IsFollowed = [this](const QString& id) { return FSession.SubscriptionsMgr()->Has(id); };
  JvMenuResList->OnFollow = [this](const IResourceInfoPtr& info) { FSession.Follow(info); };
  JvMenuResList->OnCancelFollow = [this](const QString& id) { FSession.CancelFollow(id); };
  JvMenuResList->OnOpen = [this](const QString& id) { OpenDetails(id); };
}

// What the session signals --------------------------------------------------

void TMainForm::ConnectSession() {
  TSession* s = &FSession;
  connect(s, &TSession::NewVersion, this, [this](const TUpdateInfo& info) {
    // Accepting the update runs Exit; declining it records the version through UpdateDeclined.
    FWindows->Hooks().ShowUpdate(
        info, true, [this] { Exit(); }, UpdateDeclined());
  });
  connect(s, &TSession::VersionChecked, this,
          [this](const TUpdateInfo& info) { FWindows->Hooks().ShowUpdateAnswer(info); });
  connect(s, &TSession::VersionCheckFailed, this, [this](TVersionCheckError error) {
    // Picks one of two messages by error kind: one for an unreachable service, one for any other
    // failure.
    FWindows->Hooks().ShowUpdateCheckFailed(error == TVersionCheckError::Unreachable
                                                ? QStringLiteral("无法连接更新服务，请稍候重试")
                                                : QStringLiteral("更新服务的回复无法识别，请稍候重试"));
  });
  connect(s, &TSession::VersionReceived, this, [this] {
    // The loading text changes only while a loading item exists.
    if (FLists->LoadingItem()) FLists->ShowLoading(QStringLiteral("正在加载关注列表..."));
  });
  connect(s, &TSession::CachedListLoaded, this, [this] {
    // The adding entry appears once the cached list is in. The loading item stays while the cached
    // list is empty.
    FFollowList->EnsureAddingItem([this] { OpenResourceForm(); });
    if (FSession.SubscriptionsMgr()->Count() > 0) FLists->HideLoading();
  });
  connect(s, &TSession::SubscriptionsLoaded, this, [this] {
    // Pushed notices can come from now on; their windows are made after
    // what is queued to be shown.
    QTimer::singleShot(0, FPopupMgr.get(), [popups = FPopupMgr.get()] { popups->Prepare(); });
    FLists->HideLoading();
    emit SubscriptionsLoaded();
  });
  connect(s, &TSession::FollowListChanged, this, &TMainForm::ApplyFollowList);
  connect(s, &TSession::MarkedRead, FFollowList, &TFollowListView::MarkRead);
  connect(s, &TSession::UpdateSignChanged, this, &TMainForm::ShowUpdateSign);
  connect(s, &TSession::PopupBatch, this,
          [this](bool begins) { begins ? FPopupMgr->BeginUpdate() : FPopupMgr->EndUpdate(); });
  connect(s, &TSession::PopUp, this, [this](TPopupKind kind, const IResourceInfoPtr& info) {
    switch (kind) {
      case TPopupKind::Update:
        FPopupMgr->AddUpdate(info);
        break;
      case TPopupKind::Wish:
        FPopupMgr->AddWish(info);
        break;
      case TPopupKind::Recommend:
        FPopupMgr->AddRecommend(info);
        break;
    }
  });
  connect(s, &TSession::UserDataCleared, this, [this] {
    // Clears the follow list (with its adding entry), the popups, the recent list and the search
    // panel together.
    FFollowList->Clear();
    FPopupMgr->Clear();
    FRecentList->Clear();
    FSearch->Clear();
  });
  connect(s, &TSession::RecentOnTop, FRecentList, &TRecentListView::PutOnTop);
  connect(s, &TSession::RecentInOrder, FRecentList, &TRecentListView::PutInOrder);
  connect(s, &TSession::RecentRefreshed, FRecentList, &TRecentListView::Refresh);
  connect(s, &TSession::DetailsOpened, this,
          [this](const IResourceInfoPtr& info, const IEpisodeMgrPtr& episodes) {
            FWindows->ShowDetails(info, episodes);
          });
  connect(s, &TSession::ProfileShown, this, [this] {
    FHeader->ShowProfile(FSession.User().ProfileName());
    FWindows->UpdateAccount();
  });
  connect(s, &TSession::AvatarLoaded, FHeader, &TMainHeader::ShowAvatar);
  connect(s, &TSession::LoggedOut, this, [this] {
    FHeader->ShowLoggedOut();
    FWindows->UpdateAccount();
  });
  connect(s, &TSession::LoginNotStored, this,
          [this](const QString& folder) { FWindows->Hooks().ShowMessage(LoginNotStoredText(folder)); });
  connect(s, &TSession::MainPanelOnTopChanged, this, &TMainForm::OnTopChanged);
}

void TMainForm::ApplyFollowList(const std::vector<TCollectionChange>& changes, bool newAtTop,
                                const std::vector<IResourceInfoPtr>& records) {
  // newAtTop holds only for this batch. It is cleared after Apply, so later batches place rows by
  // the order rules.
  FFollowList->SetNewAtTop(newAtTop);
  FFollowList->Apply(changes, *FSession.SubscriptionsMgr(), records, FSession.PreparedRows());
  FFollowList->SetNewAtTop(false);
  // The follow switches of the other lists.
  FRecentList->Relayout();
  if (FSearch->isVisible()) FSearch->LayoutSearch();
}

void TMainForm::ShowUpdateSign(bool flag) { FTray->ShowUpdateSign(flag); }
void TMainForm::RefreshTimeDisplays() { FFollowList->RefreshTimeDisplays(); }

IDetailWindow* TMainForm::OpenDetails(const QString& id) {
  // The detail window is returned only when the session reports that it opened details.
  return FSession.OpenDetails(id) ? FWindows->Detail() : nullptr;
}

// Login --------------------------------------------------------------------

void TMainForm::OpenLogin(const QString& url) { FWindows->OpenLogin(url); }
void TMainForm::OnLogin(const QString& json) { FWindows->OnLogin(json); }
void TMainForm::ShowAccount() { FWindows->ShowAccount(); }
TAccountForm* TMainForm::Account() const { return FWindows->Account(); }

void TMainForm::OnProfileClicked() {
  // Logged out: the profile click opens the login instead of the menu.
  if (!FSession.Logged()) {
    OpenLogin();
    return;
  }
  // The account menu is made on first use and then kept.
  if (!FLogoutMenu) {
    FLogoutMenu = new QMenu(this);
    FLogoutMenu->setObjectName(QStringLiteral("JvMenuLogout"));
    FLogoutMenu->addAction(QStringLiteral("账户信息"), this, &TMainForm::ShowAccount);
    FLogoutMenu->addAction(QStringLiteral("退出登录"), this, [this] { FSession.Logout(); });
  }
  const QLabel* name = FHeader->LabelProfileName;
  // Pops up just below the profile name label, in global coordinates.
  FLogoutMenu->popup(FHeader->mapToGlobal(QPoint(name->x(), name->geometry().bottom() + 1)));
}

// Pages, scrolling, windows -------------------------------------------------

void TMainForm::SwitchPage(int page) {
  // Any page other than 2 becomes page 1. Showing page 2 loads the play history each time it is
  // shown.
  FActivePage = page == 2 ? 2 : 1;
  FLists->ShowPage(FActivePage);
  FHeader->SetActivePage(FActivePage);
  if (FActivePage == 2) FSession.LoadPlayHistory();
}

void TMainForm::wheelEvent(QWheelEvent* event) {
  // The visible search panel takes the wheel; otherwise it goes to the active list page. The event
  // is accepted either way.
  if (FSearch->isVisible())
    FSearch->Wheel(event->angleDelta().y());
  else
    FLists->ActivePage()->Wheel(event->angleDelta().y());
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Other watched objects get the default handling. Events for the body are never consumed here.
  if (watched != FBody) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::Resize) LayOutBody();
  if (event->type() == QEvent::Paint) PaintBody();
  return false;
}

void TMainForm::LayOutBody() {
  const int width = FBody->width();
  const int height = FBody->height();
  // The list area is anchored on all sides.
  FLists->setGeometry(2, kListTop, width - 4, qMax(0, height - kListTop - 2));
  // The search panel keeps its width and top, and its height follows the body, 3 pixels short of
  // the bottom.
  if (FSearch->isVisible()) FSearch->resize(FSearch->width(), qMax(0, height - FSearch->y() - 3));
}

void TMainForm::PaintBody() {
  // The moment the list is first on screen (the entries paint in this same
  // pass); the cold-start benchmark waits for this line.
  if (!FListPainted && FFollowList->Count() > 0) {
    FListPainted = true;
    LogHigh(QStringLiteral("TMainForm: the follow list is on screen (%1 entries)").arg(FFollowList->Count()));
  }
  QPainter p(FBody);
  const int width = FBody->width();
  const int height = FBody->height();
  const int listBottom = FLists->geometry().bottom() + 1;
  // Fills the strip below the list area, then draws a frame from 5 pixels above the list top to
  // the body's bottom right.
  p.fillRect(QRect(0, listBottom, width, height - listBottom), kStripColor);
  p.setPen(kFrameColor);
  p.drawRect(QRect(0, kListTop - 5, width - 1, height - (kListTop - 5) - 1));
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs only on the first show.
  if (!FFirstShow) return;
  FFirstShow = false;
  // A cached list shows as it is while the version check runs.
  if (!FSession.Chain().VersionReceived() && FSession.SubscriptionsMgr()->Count() == 0)
    FLists->ShowLoading(QStringLiteral("正在获取版本信息..."));
}

void TMainForm::ShowMainForm() {
  // A panel parked at kTrayTop is brought back to FHomePos.
  if (y() == kTrayTop) move(FHomePos);
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  // A folded dock also unfolds, so the panel is fully visible.
  if (FDock->Folded()) FDock->StartUnfold();
}

void TMainForm::OnTopChanged() {
  const bool onTop = FSession.Config().MainPanelOnTop();
  // Returns early when the flag already matches. setWindowFlag hides a visible widget, so a
  // visible panel is shown again afterwards.
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop) return;
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) show();
}

void TMainForm::OpenResourceForm() { FWindows->OpenLibrary(FFirstLogin); }
void TMainForm::SearchInLibrary(const QString& keyword) { FWindows->SearchInLibrary(keyword); }

void TMainForm::OpenSearch() {
  // Over the search bar, the tabs and the lists.
  const QRect bar(FHeader->imgSearchBK->mapTo(FBody, QPoint(0, 0)), FHeader->imgSearchBK->size());
  const QRect area(bar.left() + 1, bar.top() + 1, bar.width() - 2,
                   bar.height() + FHeader->TabContainer->height() + FLists->height() - 1);
  std::vector<TSearchPanel::TSource> sources;
  const TFollowListModel& follows = FFollowList->Model();
  // Follow rows come first in display order, marked false, then the recent list's entries, marked
  // true.
  for (int row = 0; row < follows.Count(); ++row) sources.push_back({follows.Row(row).info, false});
  for (const QString& id : FRecentList->Ids()) sources.push_back({FRecentList->Info(id), true});
  FSearch->Open(area, sources);
}

void TMainForm::OpenWish(const QString&) { FWindows->OpenFeedback(); }
void TMainForm::ShowSettings() { FWindows->ShowSettings(); }
void TMainForm::ShowAbout() { FWindows->ShowAbout(); }

void TMainForm::ShowUpdateWindow() {
  // Asks the service now: the last reply may be an hour old.
  if (FWindows->Hooks().ShowUpdateChecking([this] { Exit(); }, UpdateDeclined())) FSession.CheckVersionNow();
}

std::function<void(const QString&)> TMainForm::UpdateDeclined() {
  // The update window is the process's and may outlive this one.
  return [self = QPointer<TMainForm>(this)](const QString& version) {
    if (self) self->FSession.DeclineVersion(version);
  };
}

void TMainForm::HideToTray() {
  // The dock is told first, then the panel is hidden or minimised.
  FDock->WindowHidden();
  // Without a tray a hidden panel could never be found again.
  if (TMainTray::Available())
    hide();
  else
    showMinimized();
}

void TMainForm::Exit() {
  // Lets the next closeEvent go through instead of hiding the panel.
  FCanClose = true;
  close();
}

void TMainForm::ButtonCloseClick() {
  // The config and the close prompt decide the action; Nothing leaves the panel as it is.
  switch (CloseButtonAction(FSession.Config(), FWindows->Hooks().ClosePrompt)) {
    case TCloseAction::Hide:
      HideToTray();
      break;
    case TCloseAction::Exit:
      Exit();
      break;
    case TCloseAction::Nothing:
      break;
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FCanClose) {
    // The system close key hides the panel; only an exit ends the client.
    event->ignore();
    HideToTray();
    return;
  }
  // Marks the form as closing, closes the session, then stores the dock height, the position if it
  // is not parked, and hides the tray before the process exits.
  FClosing = true;
  FSession.Close();
  FDock->StoreHeight(FSession.Config());
  // A panel parked for the tray and never shown keeps the stored place.
  if (y() != kTrayTop) FSession.Config().SetPanelPosition(pos());
  FTray->Hide();
  event->accept();
  // Not quit(): it would first ask every other visible window to close, and
  // one that closes in two steps (the detail window) would refuse for all.
  QCoreApplication::exit(0);
}

}  // namespace zefo
