#include "ui/main/FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include "data/DBResources.h"
#include "data/PushFollowList.h"
#include "data/T_Collection.h"
#include "data/T_JSON2Resources.h"
#include "data/T_ResourceManager.h"
#include "data/store/Downloader.h"
#include "data/store/PosterStore.h"
#include "net/QueryThread.h"
#include "net/push/PushConnection.h"
#include "net/service/Requests.h"
#include "net/service/ServicePages.h"
#include "shell/CommandLine.h"
#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/main/EdgeDock.h"
#include "ui/main/EntryMenu.h"
#include "ui/main/FollowListView.h"
#include "ui/main/ListArea.h"
#include "ui/main/MainHeader.h"
#include "ui/main/MainTray.h"
#include "ui/main/StartupChain.h"
#include "ui/main/UsageReporter.h"
#include "ui/main/entries/ScrolledList.h"
#include "ui/main/entries/T_ResourceItem.h"
#include "ui/main/login/FormAccount.h"
#include "ui/main/login/LoginResult.h"
#include "ui/main/popups/PopupMgr.h"
#include "ui/main/recent/ExternalResourceManager.h"
#include "ui/main/recent/RecentListView.h"
#include "ui/main/search/SearchPanel.h"
#include "ui/maintenance/ClosePrompt.h"
#include "ui/maintenance/FormAbout.h"
#include "ui/maintenance/FormSetting.h"
#include "ui/maintenance/MessageWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/PanelGroup.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

// Shown, out of the task bar if minimised (a maximised window stays so),
// raised and active.
void BringToFront(QWidget* window) {
  window->show();
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->raise();
  window->activateWindow();
}

constexpr int kWidth = 292;
constexpr int kHeight = 631;
constexpr int kTrayTop = 30000;
constexpr int kListTop = 162;
const QColor kStripColor(0xDA, 0xDE, 0xE1);
const QColor kFrameColor(0xB1, 0xB9, 0xBC);

}  // namespace

TMainForm::TMainForm(TIniHelper& ini, TUserInfo& userInfo, TDataModule2& db, const QStringList& args,
                     TMainFormWindows windows, QWidget* parent)
    // Without a tray the panel keeps a taskbar button, so that it can always
    // be found again.
    : QWidget(parent,
              Qt::Window | Qt::FramelessWindowHint | (TMainTray::Available() ? Qt::Tool : Qt::Widget)),
      FIni(ini),
      FUserInfo(userInfo),
      FDb(db),
      FArgs(args),
      FWindows(WithStandIns(std::move(windows), this)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Zefo"));
  setFont(UiFont(9));
  resize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  FHeader = new TMainHeader(this);
  connect(FHeader->ButtonMin, &TImageButton::clicked, this, &TMainForm::HideToTray);
  connect(FHeader->ButtonClose, &TImageButton::clicked, this, &TMainForm::ButtonCloseClick);
  connect(FHeader->ButtonMenu, &TImageButton::clicked, this, [this] {
    FTray->PopupMenuAt(FHeader->ButtonMenu->mapToGlobal(QPoint(0, FHeader->ButtonMenu->height())));
  });
  connect(FHeader, &TMainHeader::PageRequested, this, &TMainForm::SwitchPage);
  connect(FHeader, &TMainHeader::LibraryRequested, this, &TMainForm::OpenResourceForm);
  connect(FHeader, &TMainHeader::ProfileClicked, this, &TMainForm::OnProfileClicked);
  BuildLists();
  connect(FHeader, &TMainHeader::SearchRequested, this, &TMainForm::OpenSearch);
  BuildTrayAndMenus();
  FDock = new TEdgeDock(this);
  FDock->AddDragHandle(FHeader->ImageBG);
  FDock->AddDragHandle(FHeader->ImageName);

  // 1. Near the right edge of the work area.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    if (area.isValid()) move(area.right() + 1 - width() - 25, y());
  }
  // 2.
  FHeader->LabelVersion->setText(GetProductVersion());
  // 3. The follow list, observed by this window.
  FSubscriptionsMgr = TResourceManager::Create();
  FSubscriptionsMgr->Subscribe(this);
  // 4.
  FDBResources = std::make_unique<TDBResources>(FDb, TCacheWriting::Background);
  // 6.
  FPopupMgr = std::make_unique<TPopupManager>();
  FPopupMgr->OnId = [this](const QString& id) { OpenDetails(id); };
  FPopupMgr->OnFollow = [this](const IResourceInfoPtr& info) { Follow(info); };
  FPopupMgr->OnMarkRead = [this](const QString& id) { MarkRead(id); };
  // The feeds: pushed recommendations and wishes, and the play history.
  FRecommendMgr = std::make_shared<TExternalResourceManager>();
  FRecommendMgr->SetOnExternalResource([this](const IResourceInfoPtr& info) { OnRecommend(info); });
  FWishMgr = std::make_shared<TExternalResourceManager>();
  FWishMgr->SetOnExternalResource([this](const IResourceInfoPtr& info) { OnWish(info); });
  // A pushed feed is one batch: its pop-ups are placed once, and the wishes
  // it fulfils join the follow list together. Entry by entry, a feed of
  // thousands froze the panel for seconds.
  for (const auto& feed : {FRecommendMgr, FWishMgr})
    feed->SetOnBatch([this](bool begins) { begins ? BeginFeedBatch() : EndFeedBatch(); });
  FRecentMgr = std::make_shared<TRecentMgr>(this, [this] { return LoginName(); });
  FRecentMgr->SetOnExternalResource([this](const IResourceInfoPtr& info) { OnRecents(info); });
  FRecentMgr->SetOnRecord([this](const IResourceInfoPtr& info) { OnRecentRecord(info); });
  TPushTargets targets;
  targets.recommend = FRecommendMgr;
  targets.wish = FWishMgr;
  targets.followList = std::make_shared<TPushFollowList>(std::weak_ptr<IResourceManager>(FSubscriptionsMgr));
  FPush = new TPushConnection([this] { return LoginName(); }, std::move(targets), this);
  // 8-10, 12.
  SwitchPage(1);
  // 11. The version reply opens the way for the follow list.
  FChain = new TStartupChain(FUserInfo, this);
  connect(FChain, &TStartupChain::NewVersion, this,
          [this](const TUpdateInfo& info) { FWindows.ShowUpdate(info, true, [this] { Exit(); }); });
  connect(FChain, &TStartupChain::LoadSubscriptionsDue, this, &TMainForm::OnLoadSubscriptionsDue);
  connect(FChain, &TStartupChain::SubscriptionsArrived, this, &TMainForm::OnSubscriptions);
  FChain->Start();
  // 13.
  FCfg = std::make_unique<TConfig>(FIni);
  FCfg->OnMainPanelOnTop = [this](TConfig&) { OnTopChanged(); };
  OnTopChanged();
  // 14. Keeps the start-up entry pointing at this executable.
  FCfg->SetRunOnStartup(FCfg->RunOnStartup());
  // 15. "-tray" parks the window off-screen until the tray shows it; without
  // a tray it starts minimised instead.
  FDock->RestoreHeight(*FCfg);
  const bool hidden = FindSwitch(FArgs, QStringLiteral("-tray")) > 0;
  move(x(), hidden && TMainTray::Available() ? kTrayTop : 0);
  if (hidden && !TMainTray::Available()) setWindowState(Qt::WindowMinimized);
  new TUsageReporter(
      *FCfg, [this] { return LoginName(); }, IsFirstSwitch(FArgs, QStringLiteral("-autostart")), this);
  TimerRefreshTimeDisplay = new QTimer(this);
  TimerRefreshTimeDisplay->setInterval(DelayMs(TDelay::RelativeTimeRefresh));
  connect(TimerRefreshTimeDisplay, &QTimer::timeout, this, &TMainForm::RefreshTimeDisplays);
  TimerRefreshTimeDisplay->start();
  // 16.
  FFirstLogin = FUserInfo.FirstLogin();
  if (FFirstLogin) {
    OpenResourceForm();
    FFirstLogin = false;
  }
}

TMainForm::~TMainForm() {
  if (FResourceForm) delete FResourceForm->Window();
  if (FDetail) {
    // A top-level window of its own: it goes with the panel, without telling it.
    FDetail->OnClosed = nullptr;
    delete FDetail->Window();
  }
  FSubscriptionsMgr->Unsubscribe(this);
  FPush->Close();
}

QString TMainForm::LoginName() const { return FUserInfo.GetLoginName(); }
IResourceManagerPtr TMainForm::SubscriptionsMgr() const { return FSubscriptionsMgr; }
TLoadingItem* TMainForm::LoadingItem() const { return FLists->LoadingItem(); }
TSubsListResourceItem* TMainForm::FollowItem(const QString& id) const { return FFollowList->Item(id); }

void TMainForm::BuildLists() {
  FLists = new TListArea(this);
  FLists->setGeometry(2, kListTop, 288, 467);
  FFollowList = new TFollowListView(FLists->FollowPage());
  FFollowList->Events = EntryEvents();
  FRecentList = new TRecentListView(FLists->RecentPage());
  FRecentList->Events = EntryEvents();
  FRecentList->IsFollowed = [this](const QString& id) { return FSubscriptionsMgr->Has(id); };
  FSearch = new TSearchPanel(this);
  FSearch->Events = EntryEvents();
  FSearch->IsFollowed = FRecentList->IsFollowed;
  FSearch->OnSearchInLibrary = [this](const QString& keyword) { SearchInLibrary(keyword); };
  FFollowList->OnUnread = [this](const IResourceInfoPtr& info, bool hasPoster, bool countRaised) {
    OnUnread(info, hasPoster, countRaised);
  };
}

TEntryEvents TMainForm::EntryEvents() {
  TEntryEvents events;
  events.OnOpen = [this](const QString& id) { OpenDetails(id); };
  events.OnPlay = [this](const QString& id, const IResourceInfoPtr& r) {
    LogHigh(QStringLiteral("TDetailForm2.Play %1 %2").arg(id, r ? r->GetLastPlayedEp() : QString()));
    if (IDetailWindow* detail = OpenDetails(id))
      detail->Play(r ? r->GetLastPlayedEp() : QString(), QString());
  };
  events.OnNext = [this](const QString& id) {
    LogHigh(QStringLiteral("TDetailForm2.PlayNext %1").arg(id));
    const IResourceInfoPtr r = FindResource(id);
    if (IDetailWindow* detail = OpenDetails(id))
      detail->PlayNext(r ? r->GetLastPlayedEp() : QString(), QString());
  };
  events.OnFollow = [this](const IResourceInfoPtr& info) { Follow(info); };
  events.OnCancelFollow = [this](const QString& id) { CancelFollow(id); };
  events.OnContextMenu = [this](TResourceItem* item, const QPoint& at) { JvMenuResList->PopupFor(item, at); };
  return events;
}

IResourceInfoPtr TMainForm::FindResource(const QString& id) const {
  if (IResourceInfoPtr info = FSubscriptionsMgr->GetItem(id)) return info;
  if (IResourceInfoPtr info = FRecentList->Info(id)) return info;
  return FRecentMgr->GetResources()->GetItem(id);
}

void TMainForm::BuildTrayAndMenus() {
  FTray = new TMainTray(this);
  connect(FTray, &TMainTray::ShowRequested, this, &TMainForm::ShowMainForm);
  connect(FTray, &TMainTray::SettingsRequested, this, &TMainForm::ShowSettings);
  connect(FTray, &TMainTray::UpdateRequested, this, &TMainForm::ShowUpdateWindow);
  connect(FTray, &TMainTray::FeedbackRequested, this,
          [this] { OpenPage(FeedbackPageUrl(FUserInfo.ThirdName())); });
  connect(FTray, &TMainTray::AboutRequested, this, &TMainForm::ShowAbout);
  connect(FTray, &TMainTray::ExitRequested, this, &TMainForm::Exit);

  JvMenuResList = new TEntryMenu(this);
  JvMenuResList->IsFollowed = [this](const QString& id) { return FSubscriptionsMgr->Has(id); };
  JvMenuResList->OnFollow = [this](const IResourceInfoPtr& info) { Follow(info); };
  JvMenuResList->OnCancelFollow = [this](const QString& id) { CancelFollow(id); };
  JvMenuResList->OnOpen = [this](const QString& id) { OpenDetails(id); };
}

// Start-up chain ----------------------------------------------------------

void TMainForm::OnLoadSubscriptionsDue(bool first) {
  if (!first) {
    LoadSubscriptions();
    return;
  }
  if (FLists->LoadingItem()) FLists->ShowLoading(QStringLiteral("正在加载关注列表..."));
  LoadSubscriptions();
  if (!FUserInfo.Name().isEmpty()) {
    FLogged = true;
    ShowProfile(FUserInfo.ProfileName(), FUserInfo.Avatar(), QString());
  }
}

void TMainForm::LoadSubscriptions() {
  FFollowList->EnsureAddingItem([this] { OpenResourceForm(); });
  FDBResources->SetUserName(LoginName());
  FSubscriptionsMgr->Assign(*FDBResources);
  if (FSubscriptionsMgr->Count() > 0) FLists->HideLoading();
  FChain->RequestSubscriptions();
}

void TMainForm::OnSubscriptions(const std::shared_ptr<TJSON2Resources>& list) {
  FLists->HideLoading();
  // A faulty list leaves the follow list (and the cache) as they are.
  if (list) {
    FSubscriptionsMgr->Assign(*list);
    FDBResources->Assign(*FSubscriptionsMgr);
  }
  if (!FPush->IpInited()) FPush->Start();
  LoadPlayHistory();
  emit SubscriptionsLoaded();
}

void TMainForm::StopPush() { FPush->StopPush(); }

// Follow list -------------------------------------------------------------

void TMainForm::Update(const std::vector<TCollectionChange>& changes) {
  FPopupMgr->BeginUpdate();
  FFollowList->Apply(changes, *FSubscriptionsMgr);
  // The follow switches of the other lists.
  FRecentList->Relayout();
  if (FSearch->isVisible()) FSearch->LayoutSearch();
  FPopupMgr->EndUpdate();
}

void TMainForm::OnUnread(const IResourceInfoPtr& info, bool hasPoster, bool countRaised) {
  const QString id = info->GetResID();
  FUpdates.insert(id, info);
  ShowUpdateSign(true);
  if (hasPoster) FPopupMgr->AddUpdate(info);
  if (countRaised)
    if (const IEpisodeMgrPtr mgr = FEpMgrDic.value(id)) mgr->Update();
}

void TMainForm::MarkRead(const QString& id) {
  if (FFollowList->MarkRead(id)) RunRequest(this, std::make_shared<TMarkAsRead>(nullptr, LoginName(), id));
  FUpdates.remove(id);
  if (FUpdates.isEmpty()) {
    LogMedium(QStringLiteral("No more updates."));
    ShowUpdateSign(false);
  }
}

void TMainForm::ShowUpdateSign(bool flag) { FTray->ShowUpdateSign(flag); }

IDetailWindow* TMainForm::OpenDetails(const QString& id) {
  LogHigh(QStringLiteral("OpenDetails ") + id);
  const IResourceInfoPtr info = FindResource(id);
  if (!info) return nullptr;
  IEpisodeMgrPtr mgr = FEpMgrDic.value(id);
  if (!mgr) {
    // The manager outlives this window (requests in flight hold it): it
    // asks the identity, not the window, for the login name.
    mgr = TEpisodeMgr::Create(info, [&user = FUserInfo] { return user.GetLoginName(); });
    FEpMgrDic.insert(id, mgr);
  }
  // Opening marks read, whether or not its entry is in view (a pop-up
  // opens shows scrolled out of sight too).
  if (const IResourceInfoPtr followed = FSubscriptionsMgr->GetItem(id);
      followed && followed->GetUpdateCount() > 0) {
    LogMedium(
        QString::asprintf("%s Updates:%d", qUtf8Printable(info->GetResName()), followed->GetUpdateCount()));
    MarkRead(id);
  }
  if (!FDetail) {
    FDetail = FWindows.CreateDetailWindow(FSubscriptionsMgr);
    if (!FDetail) return nullptr;
    FDetail->OnFollow = [this](const IResourceInfoPtr& r) { Follow(r); };
    FDetail->OnCancelFollow = [this](const QString& rid) { CancelFollow(rid); };
    FDetail->OnRecents = [this](const IResourceInfoPtr& r) { OnRecents(r); };
    FDetail->OnClosed = [this] { FDetail = nullptr; };
  }
  FDetail->SetData(info, mgr);
  FDetail->ShowDetailPanel();
  BringToFront(FDetail->Window());
  return FDetail;
}

// Login --------------------------------------------------------------------

void TMainForm::OpenLogin(const QString& url) {
  if (!FLoginForm) {
    FLoginForm = FWindows.CreateLoginWindow();
    if (!FLoginForm) return;
    FLoginForm->OnLogin = [this](const QString& json) { OnLogin(json); };
    FLoginForm->OnClosed = [this] { FLoginForm = nullptr; };
  }
  if (!url.isEmpty()) FLoginForm->Navi(url);
  QWidget* window = FLoginForm->Window();
  window->show();
  window->raise();
  window->activateWindow();
}

void TMainForm::OnLogin(const QString& json) {
  if (FLoginForm) FLoginForm->StartCloseTimer();
  const QString before = LoginName();
  QString error;
  const std::optional<TLoginResult> result = ParseLoginResult(json, &error);
  if (!result) {
    // Who is logged in and what the lists hold stay as they were.
    LogError(QStringLiteral("TMainForm.OnLogin: a result of %1 characters not read: %2")
                 .arg(json.size())
                 .arg(error));
    return;
  }
  // Never the result itself: it names the person and may carry tokens.
  LogLow(QStringLiteral("TMainForm.OnLogin: a result of %1 characters read, %2")
             .arg(json.size())
             .arg(LoginResultSummary(*result)));
  // Stored in one write before anything changes: a login the data folder
  // cannot keep is not shown (the next start would not know it), and the
  // user is told why.
  const QString users = GetAppDataDir() + QStringLiteral("Users/");
  const QString login = result->bind ? result->nickname : before;
  if (!FUserInfo.StoreLogin(result->idstr, result->bind ? std::optional<QString>(login) : std::nullopt,
                            result->name, users + login)) {
    LogError(QStringLiteral("TMainForm.OnLogin: the login could not be stored in %1").arg(FIni.Folder()));
    FWindows.ShowMessage(LoginNotStoredText(FIni.Folder()));
    return;
  }
  if (result->bind) {
    ClearUserData();
    StopPush();
    LoadSubscriptions();
  } else {
    RunRequest(this, std::make_shared<TUserBind>(nullptr, before, before, result->idstr));
  }
  QDir().mkpath(users);
  ShowProfile(result->name, users + LoginName(), result->avatarUrl);
  FLogged = true;
}

void TMainForm::ShowProfile(const QString& name, const QString& avatarFile, const QString& avatarUrl) {
  // Written only when they change: at start they are the stored ones, and
  // every settings write waits for the disk.
  if (FUserInfo.Avatar() != avatarFile) FUserInfo.SetAvatar(avatarFile);
  if (FUserInfo.ProfileName() != name) FUserInfo.SetProfilename(name);
  if (!avatarUrl.isEmpty()) {
    // The file is named after the login name: one that would lead out of
    // the avatar folder gets no file at all.
    const QString users = GetAppDataDir() + QStringLiteral("Users/");
    if (!IsSafeFileNamePart(LoginName()) || avatarFile != users + LoginName()) {
      LogError(
          QStringLiteral("TMainForm.ShowProfile: no avatar for the login name %1").arg(LoginName().left(64)));
    } else {
      const QPointer<TMainForm> self(this);
      auto saver = std::make_shared<TSimpleDown>(avatarFile, [self](const QString& path) {
        if (self) self->OnAvatarLoaded(path);
      });
      TDownloader().StartDownload(std::make_shared<TDownloadReq>(avatarUrl), saver);
    }
  } else {
    OnAvatarLoaded(avatarFile);
  }
  FHeader->LabelProfileName->setText(FUserInfo.ProfileName());
  FHeader->LabelProfileName->adjustSize();
  FHeader->LabelProfileName->show();
  const QLabel* label = FHeader->LabelProfileName;
  FHeader->ImageSwitchLogout->move(label->x() + label->width(), FHeader->ImageSwitchLogout->y());
  FHeader->ImageSwitchLogout->show();
  if (FAccount) FAccount->UpdateState();
}

void TMainForm::OnAvatarLoaded(const QString& file) {
  if (!QFileInfo::exists(file)) return;
  if (FUserInfo.Avatar() != file) FUserInfo.SetAvatar(file);
  const QPixmap avatar(file);
  if (!avatar.isNull()) FHeader->ImageAvatar->SetPicture(avatar);
  FHeader->ImageAvatar->show();
  FHeader->ImageMask->show();
}

void TMainForm::Logout() {
  StopPush();
  FUserInfo.Reset();
  ClearUserData();
  LoadSubscriptions();
  ShowLoggedOut();
  FLogged = false;
}

void TMainForm::ShowLoggedOut() {
  FHeader->LabelProfileName->setText(QString());
  FHeader->ImageSwitchLogout->hide();
  FHeader->ImageAvatar->SetPicture(
      SkinPixmap(QStringLiteral("avatar_default"), FHeader->ImageAvatar->size()));
  if (FAccount) FAccount->UpdateState();
}

void TMainForm::OnProfileClicked() {
  if (!FLogged) {
    OpenLogin();
    return;
  }
  if (!FLogoutMenu) {
    FLogoutMenu = new QMenu(this);
    FLogoutMenu->setObjectName(QStringLiteral("JvMenuLogout"));
    FLogoutMenu->addAction(QStringLiteral("账户信息"), this, &TMainForm::ShowAccount);
    FLogoutMenu->addAction(QStringLiteral("退出登录"), this, &TMainForm::Logout);
  }
  const QLabel* name = FHeader->LabelProfileName;
  FLogoutMenu->popup(FHeader->mapToGlobal(QPoint(name->x(), name->geometry().bottom() + 1)));
}

void TMainForm::ShowAccount() {
  if (!FAccount) {
    FAccount = new TAccountForm(FUserInfo, this);
    FAccount->OpenLogin = [this](const QString& url) { OpenLogin(url); };
  }
  FAccount->UpdateState();
  FAccount->show();
  FAccount->raise();
  FAccount->activateWindow();
}

void TMainForm::LoadPlayHistory() { FRecentMgr->LoadPlayHistory(); }

void TMainForm::OnRecents(const IResourceInfoPtr& info) {
  if (!info || info->GetResID().isEmpty()) return;
  // A resource new to the page is asked for in full once; its reply puts
  // it on top again.
  if (FRecentList->PutOnTop(info)) FRecentMgr->LoadRes(info->GetResID());
}

void TMainForm::OnRecentRecord(const IResourceInfoPtr& info) {
  const QString id = info->GetResID();
  if (FRecentList->Has(id)) {
    FRecentList->Refresh(info);
  } else if (FRecentMgr->History().contains(id)) {
    // Its poster came after the history: it takes its place in the history.
    FRecentList->PutInOrder(info, FRecentMgr->History());
    FRecentMgr->LoadRes(id);
  } else {
    OnRecents(info);
  }
}

void TMainForm::OnRecommend(const IResourceInfoPtr& info) {
  if (!FSubscriptionsMgr->Has(info->GetResID())) FPopupMgr->AddRecommend(info);
}

void TMainForm::OnWish(const IResourceInfoPtr& info) {
  // A fulfilled wish is followed without asking.
  if (FSubscriptionsMgr->Has(info->GetResID()) || (FFeedFollows && FFeedFollows->Has(info->GetResID())))
    return;
  Follow(info);
  FPopupMgr->AddWish(info);
}

void TMainForm::Follow(const IResourceInfoPtr& info) {
  if (!info) return;
  RunRequest(this, std::make_shared<TFollowResource>(nullptr, LoginName(), info->GetResID()));
  if (FFeedFollows)
    FFeedFollows->Add(info->GetResID(), info);
  else
    FSubscriptionsMgr->Add(info->GetResID(), info);
}

void TMainForm::BeginFeedBatch() {
  FPopupMgr->BeginUpdate();
  FFeedFollows = std::make_unique<TCollection>();
}

void TMainForm::EndFeedBatch() {
  if (FFeedFollows) {
    const std::unique_ptr<TCollection> followed = std::move(FFeedFollows);
    if (followed->Count() > 0) FSubscriptionsMgr->Merge(*followed);
  }
  FPopupMgr->EndUpdate();
}

void TMainForm::CancelFollow(const QString& id) {
  if (!FSubscriptionsMgr->Has(id)) return;
  RunRequest(this, std::make_shared<TCancelFollow>(nullptr, LoginName(), id));
  FSubscriptionsMgr->Remove(id);
  FDBResources->Remove(id);
}

void TMainForm::OnLibraryFollowed(const QString& json) {
  const std::shared_ptr<TJSON2Resources> list = TJSON2Resources::FromJSON(json);
  if (!list) return;
  FFollowList->SetNewAtTop(true);
  FSubscriptionsMgr->Merge(*list);
  FFollowList->SetNewAtTop(false);
  FDBResources->Merge(*list);
}

void TMainForm::RefreshTimeDisplays() { FFollowList->RefreshTimeDisplays(); }

void TMainForm::ClearUserData() {
  ShowUpdateSign(false);
  FSubscriptionsMgr->Clear();
  FFollowList->Clear();
  FUpdates.clear();
  FPopupMgr->Clear();
  // The pushed feeds start again; the recently watched page fills again from
  // the next play history (its feed keeps its list).
  FRecommendMgr->Clear();
  FWishMgr->Clear();
  FRecentList->Clear();
  FSearch->Clear();
}

// Pages, scrolling, windows -------------------------------------------------

void TMainForm::SwitchPage(int page) {
  FActivePage = page == 2 ? 2 : 1;
  FLists->ShowPage(FActivePage);
  FHeader->SetActivePage(FActivePage);
  if (FActivePage == 2) LoadPlayHistory();
}

void TMainForm::wheelEvent(QWheelEvent* event) {
  if (FSearch->isVisible())
    FSearch->Wheel(event->angleDelta().y());
  else
    FLists->ActivePage()->Wheel(event->angleDelta().y());
  event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The list area is anchored on all sides.
  FLists->setGeometry(2, kListTop, width() - 4, qMax(0, height() - kListTop - 2));
  if (FSearch->isVisible()) FSearch->resize(FSearch->width(), qMax(0, height() - FSearch->y() - 3));
}

void TMainForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // The moment the list is first on screen (the entries paint in this same
  // pass); the cold-start benchmark waits for this line.
  if (!FListPainted && FFollowList->Count() > 0) {
    FListPainted = true;
    LogHigh(QStringLiteral("TMainForm: the follow list is on screen (%1 entries)").arg(FFollowList->Count()));
  }
  QPainter p(this);
  const int listBottom = FLists->geometry().bottom() + 1;
  p.fillRect(QRect(0, listBottom, width(), height() - listBottom), kStripColor);
  p.setPen(kFrameColor);
  p.drawRect(QRect(0, kListTop - 5, width() - 1, height() - (kListTop - 5) - 1));
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!FFirstShow) return;
  FFirstShow = false;
  if (!FChain->VersionReceived()) FLists->ShowLoading(QStringLiteral("正在获取版本信息..."));
}

void TMainForm::ShowMainForm() {
  if (y() == kTrayTop) move(x(), 0);
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  if (FDock->Folded()) FDock->StartUnfold();
}

void TMainForm::OnTopChanged() {
  const bool onTop = FCfg && FCfg->MainPanelOnTop();
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop) return;
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) show();
}

IResourceWindow* TMainForm::ResourceWindow() {
  if (!FResourceForm) {
    FResourceForm = FWindows.CreateResourceWindow();
    if (!FResourceForm) return nullptr;
    FResourceForm->OnFollowed = [this](const QString& text) { OnLibraryFollowed(text); };
    FResourceForm->CancelFollow = [this](const QString& id) { CancelFollow(id); };
    FResourceForm->OnMakeWish = [this](const QString& name) { OpenWish(name); };
  }
  FResourceForm->SetUserName(LoginName());
  return FResourceForm;
}

void TMainForm::OpenResourceForm() {
  IResourceWindow* form = ResourceWindow();
  if (!form) return;
  form->Window()->setWindowTitle(FFirstLogin ? QStringLiteral("新手引导") : QStringLiteral("资源库"));
  form->Navi(LibraryPageUrl(FFirstLogin));
  BringToFront(form->Window());
}

void TMainForm::SearchInLibrary(const QString& keyword) {
  IResourceWindow* form = ResourceWindow();
  if (!form) return;
  form->Window()->setWindowTitle(QStringLiteral("资源库"));
  form->Search(keyword);
  BringToFront(form->Window());
}

void TMainForm::OpenSearch() {
  // Over the search bar, the tabs and the lists.
  const QRect bar(FHeader->imgSearchBK->mapTo(this, QPoint(0, 0)), FHeader->imgSearchBK->size());
  const QRect area(bar.left() + 1, bar.top() + 1, bar.width() - 2,
                   bar.height() + FHeader->TabContainer->height() + FLists->height() - 1);
  std::vector<TSearchPanel::TSource> sources;
  const TFollowListModel& follows = FFollowList->Model();
  for (int row = 0; row < follows.Count(); ++row) sources.push_back({follows.Row(row).info, false});
  for (const QString& id : FRecentList->Ids()) sources.push_back({FRecentList->Info(id), true});
  FSearch->Open(area, sources);
}

void TMainForm::OpenPage(const QString& url) {
  if (!OpenUrl(url))
    FWindows.ShowMessage(QStringLiteral("无法打开网页：没有找到可以打开链接的浏览器。\n%1").arg(url));
}

void TMainForm::OpenWish(const QString&) { OpenPage(FeedbackPageUrl(FUserInfo.ThirdName())); }

void TMainForm::ShowUpdateWindow() {
  FWindows.ShowUpdate(FChain->LatestVersion(), false, [this] { Exit(); });
}

void TMainForm::ShowSettings() {
  // Made once and kept: it shows the boxes as the user left them.
  if (!FSettingForm) FSettingForm = std::make_unique<TSettingForm>(*FCfg);
  FSettingForm->show();
  FSettingForm->raise();
  FSettingForm->activateWindow();
}

void TMainForm::ShowAbout() {
  if (!FAboutForm) FAboutForm = std::make_unique<TAboutForm>();
  FAboutForm->show();
  FAboutForm->raise();
  FAboutForm->activateWindow();
}

void TMainForm::HideToTray() {
  FDock->WindowHidden();
  // Without a tray a hidden panel could never be found again.
  if (TMainTray::Available())
    hide();
  else
    showMinimized();
}

void TMainForm::Exit() {
  FCanClose = true;
  close();
}

void TMainForm::ButtonCloseClick() {
  switch (CloseButtonAction(*FCfg, FWindows.ClosePrompt)) {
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
  FClosing = true;
  FPush->Close();
  FDock->StoreHeight(*FCfg);
  FTray->Hide();
  event->accept();
  // Not quit(): it would first ask every other visible window to close, and
  // one that closes in two steps (the detail window) would refuse for all.
  QCoreApplication::exit(0);
}

}  // namespace zefo
