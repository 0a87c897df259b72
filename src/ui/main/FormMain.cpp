#include "ui/main/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <optional>
#include <utility>

#include "data/DBResources.h"
#include "data/PushFollowList.h"
#include "data/T_JSON2Resources.h"
#include "data/T_ResourceManager.h"
#include "net/Executable.h"
#include "net/QueryThread.h"
#include "net/push/PushConnection.h"
#include "net/service/Requests.h"
#include "net/service/ServerTime.h"
#include "net/service/Statistics.h"
#include "shell/CommandLine.h"
#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "shell/ServiceConfig.h"
#include "shell/UserInfo.h"
#include "ui/main/DelayTimer.h"
#include "ui/main/EdgeDock.h"
#include "ui/main/ListItemTemplates.h"
#include "ui/main/PopupMgr.h"
#include "ui/main/T_ResourceItem.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/PanelGroup.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

constexpr int kWidth = 292;
constexpr int kHeight = 631;
constexpr int kEntryHeight = 74;  // the entry template's height
constexpr int kTrayTop = 30000;
constexpr int kListTop = 162;
const QColor kStripColor(0xDA, 0xDE, 0xE1);
const QColor kFrameColor(0xB1, 0xB9, 0xBC);

// The picture numbers of a tab switch.
enum { kTabHover = 0, kTabNormal = 1, kTabActive = 2 };

TImageButton* Button(QWidget* parent, const char* name, QPoint at, const char* skin) {
  const QPixmap normal = SkinPixmap(QStringLiteral("%1_normal").arg(QLatin1String(skin)));
  auto* b = MakeChild<TImageButton>(parent, name, QRect(at, normal.deviceIndependentSize().toSize()));
  b->setImgNormal(normal);
  b->setImgHover(SkinPixmap(QStringLiteral("%1_hover").arg(QLatin1String(skin))));
  b->setImgPress(SkinPixmap(QStringLiteral("%1_press").arg(QLatin1String(skin))));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Runs one service request on its own worker; the reply reaches onData on
// the main thread while owner lives.
void RunRequest(QObject* owner, IGetDataPtr getter, TInterfacedNotifyEvent onData = nullptr) {
  IHandleDataPtr handler =
      onData ? std::static_pointer_cast<IHandleData>(TOnData::Create(owner, std::move(onData)))
             : IHandleDataPtr();
  TQueryThread::Run(TExecutable::Create(std::move(getter), std::move(handler)));
}

void InstallScrollPictures(TVScrollBar* bar) {
  const QPixmap none = SkinPixmap(QStringLiteral("scroll_btn"));
  bar->SetPicture(TVScrollBar::UpButton, TVScrollBar::Normal, none);
  bar->SetPicture(TVScrollBar::DownButton, TVScrollBar::Normal, none);
  const struct {
    TVScrollBar::TPart part;
    const char* name;
  } parts[] = {
      {TVScrollBar::ThumbUpper, "upper"}, {TVScrollBar::ThumbMid, "mid"}, {TVScrollBar::ThumbLower, "lower"}};
  const struct {
    TVScrollBar::TState state;
    const char* name;
  } states[] = {
      {TVScrollBar::Normal, "normal"}, {TVScrollBar::Hover, "hover"}, {TVScrollBar::Pressed, "press"}};
  for (const auto& p : parts)
    for (const auto& s : states)
      bar->SetPicture(
          p.part, s.state,
          SkinPixmap(QStringLiteral("thumb_%1_%2").arg(QLatin1String(p.name), QLatin1String(s.name))));
}

int DefaultClosePrompt(QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("Zefo"));
  box.setText(QStringLiteral("关闭主面板时："));
  QPushButton* hide = box.addButton(QStringLiteral("最小化到托盘"), QMessageBox::AcceptRole);
  QPushButton* exit = box.addButton(QStringLiteral("退出程序"), QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  auto* remember = new QCheckBox(QStringLiteral("下次不再询问"), &box);
  box.setCheckBox(remember);
  box.exec();
  if (box.clickedButton() == static_cast<QAbstractButton*>(hide))
    return remember->isChecked() ? cprHideRemember : cprHide;
  if (box.clickedButton() == static_cast<QAbstractButton*>(exit))
    return remember->isChecked() ? cprExitRemember : cprExit;
  return cprCancel;
}

}  // namespace

TMainForm::TMainForm(TIniHelper& ini, TUserInfo& userInfo, TDataModule2& db, const QStringList& args,
                     TMainFormWindows windows, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool),
      FIni(ini),
      FUserInfo(userInfo),
      FDb(db),
      FArgs(args),
      FWindows(std::move(windows)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Zefo"));
  setFont(UiFont(9));
  resize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  BuildHeader();
  BuildLists();
  BuildTrayAndMenus();
  FDock = new TEdgeDock(this);
  FDock->AddDragHandle(ImageBG);
  FDock->AddDragHandle(ImageName);

  // 1. Near the right edge of the work area.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    if (area.isValid()) move(area.right() + 1 - width() - 25, y());
  }
  // 2.
  LabelVersion->setText(GetProductVersion());
  // 3. The follow list, observed by this window.
  FSubscriptionsMgr = TResourceManager::Create();
  FSubscriptionsMgr->Subscribe(this);
  // 4.
  FDBResources = std::make_unique<TDBResources>(FDb);
  // 6.
  FPopupMgr = std::make_unique<TPopupManager>();
  FPopupMgr->OnOpen = [this](const QString& id) { OpenDetails(id); };
  FPopupMgr->OnFollow = [this](const IResourceInfoPtr& info) { Follow(info); };
  TPushTargets targets;
  targets.followList = std::make_shared<TPushFollowList>(std::weak_ptr<IResourceManager>(FSubscriptionsMgr));
  FPush = new TPushConnection([this] { return LoginName(); }, std::move(targets), this);
  // 8-10.
  SwitchPage(1);
  // 11. The version reply opens the way for the follow list.
  RequestServerTime();
  CheckLatestVersion();
  // 12.
  WrapRecent->hide();
  WrapFollow->show();
  // 13.
  FCfg = std::make_unique<TConfig>(FIni);
  FCfg->OnMainPanelOnTop = [this](TConfig&) { OnTopChanged(); };
  OnTopChanged();
  // 14. Keeps the start-up entry pointing at this executable.
  FCfg->SetRunOnStartup(FCfg->RunOnStartup());
  // 15.
  FDock->RestoreHeight(*FCfg);
  move(x(), FindSwitch(FArgs, QStringLiteral("-tray")) > 0 ? kTrayTop : 0);
  StartTimers();
  // 16.
  FFirstLogin = FUserInfo.FirstLogin();
  if (FFirstLogin) {
    OpenResourceForm();
    FFirstLogin = false;
  }
}

TMainForm::~TMainForm() {
  FSubscriptionsMgr->Unsubscribe(this);
  FPush->Close();
  // Entries outside a container have no parent.
  for (TSubsListResourceItem* item : FItemMap) delete item;
  delete FAddingItem;
  delete FLoadingItem;
}

QString TMainForm::LoginName() const { return FUserInfo.GetLoginName(); }
IResourceManagerPtr TMainForm::SubscriptionsMgr() const { return FSubscriptionsMgr; }

void TMainForm::BuildHeader() {
  ImageBG = MakeSkinImage(this, "ImageBG", {0, 0, 292, 97}, "header_bg");
  ImageName = MakeSkinImage(this, "ImageName", {13, 6, 80, 16}, "logo");
  ImageAvatar = MakeSkinImage(this, "ImageAvatar", {29, 32, 50, 50}, "avatar_default");
  ImageAvatar->SetQuality(TQualityImage::HighQualityBicubic);
  ImageMask = MakeSkinImage(this, "ImageMask", {29, 32, 50, 50}, "avatar_mask");
  LabelProfileName = MakeChild<QLabel>(this, "LabelProfileName", {92, 48, 180, 20});
  StyleLabel(LabelProfileName, 14, "#FFFFFF");
  ButtonMenu = Button(this, "ButtonMenu", {222, 2}, "btn_menu");
  ButtonMin = Button(this, "ButtonMin", {247, 4}, "btn_min");
  ButtonClose = Button(this, "ButtonClose", {268, 1}, "btn_close");
  LabelVersion = MakeChild<QLabel>(this, "LabelVersion", {200, 80, 80, 14});
  LabelVersion->hide();
  connect(ButtonMin, &TImageButton::clicked, this, &TMainForm::ButtonMinClick);
  connect(ButtonClose, &TImageButton::clicked, this, &TMainForm::ButtonCloseClick);
  connect(ButtonMenu, &TImageButton::clicked, this, [this] {
    TrayShow->setVisible(false);
    JvMenuTray->exec(ButtonMenu->mapToGlobal(QPoint(0, ButtonMenu->height())));
    TrayShow->setVisible(true);
  });
  ImageName->installEventFilter(this);

  imgSearchBK = MakeSkinImage(this, "imgSearchBK", {0, 97, 292, 33}, "search_bg");
  LabelInput = MakeChild<QLabel>(this, "LabelInput", {36, 102, 240, 22});
  LabelInput->setText(QStringLiteral("输入节目名称搜索"));
  StyleLabel(LabelInput, 12, "#9AA8B5");
  LabelInput->setCursor(Qt::IBeamCursor);
  LabelInput->installEventFilter(this);

  TabContainer = MakeChild<QWidget>(this, "TabContainer", {0, 130, 292, 32});
  const struct {
    TImageSwitch** tab;
    const char* name;
    const char* text;
    int x;
  } tabs[] = {{&TabFollow, "TabFollow", "已关注", 0},
              {&TabRecent, "TabRecent", "最近观看", 98},
              {&TabResource, "TabResource", "资源库", 196}};
  QFont tabFont = UiFont(0);
  tabFont.setPixelSize(13);
  for (const auto& t : tabs) {
    auto* sw = MakeChild<TImageSwitch>(TabContainer, t.name, {t.x, 0, 96, 32});
    sw->setImg0(SkinPixmap(QStringLiteral("tab_hover")));
    sw->setImg1(SkinPixmap(QStringLiteral("tab_normal")));
    sw->setImg2(SkinPixmap(QStringLiteral("tab_active")));
    sw->SetActiveImg(kTabNormal);
    sw->SetText(QString::fromUtf8(t.text));
    sw->setToolTip(QString::fromUtf8(t.text));
    sw->setFont(tabFont);
    sw->setCursor(Qt::PointingHandCursor);
    sw->installEventFilter(this);
    *t.tab = sw;
  }
  for (int x : {96, 195}) MakeSkinImage(TabContainer, "TabSeparator", {x + 1, 0, 1, 32}, "tab_separator");
  connect(TabFollow, &TImageSwitch::clicked, this, [this] { SwitchPage(1); });
  connect(TabRecent, &TImageSwitch::clicked, this, [this] { SwitchPage(2); });
  connect(TabResource, &TImageSwitch::clicked, this, &TMainForm::OpenResourceForm);
}

void TMainForm::BuildLists() {
  PageControlWrap = MakeChild<QWidget>(this, "PageControlWrap", {2, kListTop, 288, 467});
  Wrap = MakeChild<QWidget>(PageControlWrap, "Wrap", {0, 0, 288, 467});
  WrapFollow = MakeChild<QWidget>(Wrap, "WrapFollow", {0, 3, 288, 464});
  WrapRecent = MakeChild<QWidget>(Wrap, "WrapRecent", {0, 3, 288, 464});
  VScrollBar1 = MakeChild<TVScrollBar>(WrapFollow, "VScrollBar1", {280, 0, 8, 464});
  VScrollBar2 = MakeChild<TVScrollBar>(WrapRecent, "VScrollBar2", {280, 0, 8, 464});
  for (TVScrollBar* bar : {VScrollBar1, VScrollBar2}) {
    InstallScrollPictures(bar);
    bar->m_OnScroll = [this](TVScrollBar* sender, int& position) { OnScroll(sender, position); };
    bar->hide();
  }
  FResourceListItemForm = std::make_unique<TResourceListItemForm>();
  FListContainer = new TPanelContainer(WrapFollow);
  FListContainer->setObjectName(QStringLiteral("FListContainer"));
  FListContainer->setGeometry(0, 0, 288, 464);
  FListContainer->OnContentChange = [this](TPanelContainer*) { OnFollowListChanged(); };
  VScrollBar1->raise();
  FRecentContainer = new TPanelContainer(WrapRecent);
  FRecentContainer->setObjectName(QStringLiteral("FRecentContainer"));
  FRecentContainer->setGeometry(0, 0, 288, 464);
  FRecentContainer->OnContentChange = [this](TPanelContainer*) { OnRecentListChanged(); };
  VScrollBar2->raise();
}

void TMainForm::BuildTrayAndMenus() {
  JvMenuTray = new QMenu(this);
  JvMenuTray->setObjectName(QStringLiteral("JvMenuTray"));
  TrayShow = JvMenuTray->addAction(QStringLiteral("显示窗口"), this, &TMainForm::ShowMainForm);
  JvMenuTray->addAction(QStringLiteral("设置"), this, [this] {
    if (FWindows.ShowSettings)
      FWindows.ShowSettings();
    else
      LogHigh(QStringLiteral("TMainForm.ShowSettings"));
  });
  JvMenuTray->addAction(QStringLiteral("更新"), this, &TMainForm::ShowUpdateWindow);
  JvMenuTray->addAction(QStringLiteral("反馈"), this,
                        [this] { OpenUrl(FeedbackUrl(FUserInfo.ThirdName())); });
  JvMenuTray->addAction(QStringLiteral("关于"), this, [this] {
    if (FWindows.ShowAbout)
      FWindows.ShowAbout();
    else
      LogHigh(QStringLiteral("TMainForm.ShowAbout"));
  });
  JvMenuTray->addSeparator();
  JvMenuTray->addAction(QStringLiteral("退出"), this, &TMainForm::Exit);

  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setContextMenu(JvMenuTray);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) ShowMainForm();
  });
  ShowUpdateSign(false);
  TrayIcon1->show();

  JvMenuResList = new QMenu(this);
  JvMenuResList->setObjectName(QStringLiteral("JvMenuResList"));
  N4 = JvMenuResList->addAction(QStringLiteral("取消关注"), this, &TMainForm::NofollowClick);
  N5 = JvMenuResList->addAction(QStringLiteral("查看详情"), this, &TMainForm::ViewDetailClick);
}

void TMainForm::StartTimers() {
  TimerCheckUpdate = new QTimer(this);
  TimerCheckUpdate->setInterval(DelayMs(TDelay::VersionRecheckFirst));
  connect(TimerCheckUpdate, &QTimer::timeout, this, &TMainForm::TimerCheckUpdateTimer);
  TimerCheckUpdate->start();
  TimerStat = new QTimer(this);
  TimerStat->setInterval(DelayMs(TDelay::StatisticsFirst));
  connect(TimerStat, &QTimer::timeout, this, &TMainForm::TimerStatTimer);
  TimerStat->start();
  TimerRefreshTimeDisplay = new QTimer(this);
  TimerRefreshTimeDisplay->setInterval(DelayMs(TDelay::RelativeTimeRefresh));
  connect(TimerRefreshTimeDisplay, &QTimer::timeout, this, &TMainForm::RefreshTimeDisplays);
  TimerRefreshTimeDisplay->start();
  TimerHeartBeatStat = new QTimer(this);
  TimerHeartBeatStat->setInterval(DelayMs(TDelay::HeartBeat));
  connect(TimerHeartBeatStat, &QTimer::timeout, this, &TMainForm::TimerHeartBeatStatTimer);
}

void TMainForm::RetryLater(int delayMs, void (TMainForm::*step)()) {
  TDelayTimer::Create(delayMs, this, [this, step] { (this->*step)(); });
}

// Start-up chain ----------------------------------------------------------

void TMainForm::CheckLatestVersion() {
  auto getter = std::make_shared<TGetLatestVersion>(
      GuardedNotify(this,
                    [this](IExecutable*) {
                      RetryLater(DelayMs(TDelay::VersionRetry), &TMainForm::CheckLatestVersion);
                    }),
      LoginName(), FUserInfo.ChannelId(), FUserInfo.MachineCode());
  RunRequest(this, getter, [this](IOnData& data) { OnLatestVersion(data.GetData()); });
}

void TMainForm::OnLatestVersion(const QString& text) {
  TUpdateInfo info;
  switch (ParseLatestVersion(text, info)) {
    case TVersionReply::NotJson:
      LogError(QStringLiteral("TMainForm.OnLatestVersion: reply is not JSON"));
      return;
    case TVersionReply::MissingField:
      // Asked again after the retry delay, so a service that keeps leaving a
      // field out is not hammered in a tight loop.
      LogError(QStringLiteral("TMainForm.OnLatestVersion: reply lacks a field"));
      RetryLater(DelayMs(TDelay::VersionRetry), &TMainForm::CheckLatestVersion);
      return;
    case TVersionReply::Ok:
      break;
  }
  try {
    if (CompareVersion(GetProductVersion(), info.Version) < 0) {
      if (FWindows.ShowUpdate)
        FWindows.ShowUpdate(info, true);
      else
        LogHigh(QStringLiteral("TMainForm.OnLatestVersion: new version %1").arg(info.Version));
    }
  } catch (const EConvertError& e) {
    LogError(QStringLiteral("TMainForm.OnLatestVersion: %1").arg(QString::fromStdString(e.what())));
    return;
  }
  FIgnoredVersion = info;
  if (!FVersionReceived) {
    FVersionReceived = true;
    if (FLoadingItem) FLoadingItem->SetText(QStringLiteral("正在加载关注列表..."));
    LoadSubscriptions();
    if (!FUserInfo.Name().isEmpty()) {
      FLogged = true;
      LabelProfileName->setText(FUserInfo.ProfileName());
      const QPixmap avatar(FUserInfo.Avatar());
      if (!avatar.isNull()) ImageAvatar->SetPicture(avatar);
    }
  }
}

void TMainForm::LoadSubscriptions() {
  if (!FAddingItemForm) {
    FAddingItemForm = std::make_unique<TAddingItemForm>();
    FAddingItem = new TAddingItem(this, FAddingItemForm.get());
    FAddingItem->OnClick = [this] { OpenResourceForm(); };
    FAddingItem->ApplyEvent();
    FAddingItem->resize(FListContainer->width(), FAddingItem->height());
    FListContainer->Insert(0, FAddingItem);
  }
  FDBResources->SetUserName(LoginName());
  FSubscriptionsMgr->Assign(*FDBResources);
  if (FSubscriptionsMgr->Count() > 0) DestroyLoadingItem();
  auto getter = std::make_shared<TGetSubscription>(
      GuardedNotify(this,
                    [this](IExecutable*) {
                      RetryLater(DelayMs(TDelay::FollowListRetry), &TMainForm::LoadSubscriptions);
                    }),
      LoginName());
  RunRequest(this, getter, [this](IOnData& data) { OnSubscriptions(data.GetData()); });
}

void TMainForm::OnSubscriptions(const QString& text) {
  const TListReply reply = ReadListReply(text);
  // A refusal is no answer: it changes nothing and is asked again, like a
  // failed request.
  if (reply.kind == TListReplyKind::Refused) {
    RetryLater(DelayMs(TDelay::FollowListRetry), &TMainForm::LoadSubscriptions);
    return;
  }
  DestroyLoadingItem();
  // A faulty list leaves the follow list (and the cache) as they are.
  if (reply.list) {
    FSubscriptionsMgr->Assign(*reply.list);
    FDBResources->Assign(*FSubscriptionsMgr);
  }
  if (!FPush->IpInited()) FPush->Start();
  if (FWindows.LoadPlayHistory) FWindows.LoadPlayHistory();
  emit SubscriptionsLoaded();
}

void TMainForm::DestroyLoadingItem() {
  delete FLoadingItem;
  FLoadingItem = nullptr;
}

void TMainForm::StopPush() { FPush->StopPush(); }

// Follow list -------------------------------------------------------------

void TMainForm::Update(const std::vector<TCollectionChange>& changes) {
  FListContainer->SetSuppressAlign(true);
  FPopupMgr->BeginUpdate();
  // Changes of present resources run oldest update first, by a bubble sort
  // over the update-time texts; equal texts, and changes of resources that
  // are gone, are not swapped. The texts are looked up once.
  struct TOrdered {
    TCollectionChange change;
    std::optional<QString> time;
  };
  std::vector<TOrdered> ordered;
  ordered.reserve(changes.size());
  for (const TCollectionChange& change : changes) {
    const IResourceInfoPtr info = FSubscriptionsMgr->GetItem(change.first);
    ordered.push_back({change, info ? std::optional<QString>(info->GetUpdateTime()) : std::nullopt});
  }
  const int n = static_cast<int>(ordered.size());
  for (int p = 0; p < n; ++p) {
    for (int i = 0; i + 1 < n - p; ++i) {
      const TOrdered& a = ordered[i];
      const TOrdered& b = ordered[i + 1];
      if (a.time && b.time && a.time->compare(*b.time) > 0) std::swap(ordered[i], ordered[i + 1]);
    }
  }
  for (const TOrdered& entry : ordered) {
    const TCollectionChange& change = entry.change;
    switch (change.second) {
      case cnkAdded:
        if (const IResourceInfoPtr info = FSubscriptionsMgr->GetItem(change.first)) AddFollowItem(info);
        break;
      case cnkRemoved:
        RemoveFollowItem(change.first);
        break;
      case cnkUpdated:
        if (const IResourceInfoPtr info = FSubscriptionsMgr->GetItem(change.first)) UpdateFollowItem(info);
        break;
    }
  }
  FPopupMgr->EndUpdate();
  FListContainer->SetSuppressAlign(false);
  FListContainer->ReAlignFrom(0);
}

void TMainForm::AddFollowItem(const IResourceInfoPtr& info) {
  const QString id = info->GetResID();
  if (FItemMap.contains(id)) return;
  auto* item = new TSubsListResourceItem(this, FResourceListItemForm.get());
  item->resize(WrapFollow->width(), item->height());
  item->SetData(info);
  item->OnOpen = [this, id](const IResourceInfoPtr&) { OpenDetails(id); };
  item->OnPlay = [this, id](const IResourceInfoPtr& r) {
    OpenDetails(id);
    LogHigh(QStringLiteral("TDetailForm2.Play %1 %2").arg(id, r ? r->GetLastPlayedEp() : QString()));
  };
  item->OnNext = [this, id](const IResourceInfoPtr&) {
    OpenDetails(id);
    LogHigh(QStringLiteral("TDetailForm2.PlayNext %1").arg(id));
  };
  item->SetFollowed(true);
  FItemMap.insert(id, item);
  FItemUpdatesMap.insert(id, -1);
  FListContainer->Insert(bNewSub ? 0 : FindInsertIndex(item), item);
  item->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(item, &QWidget::customContextMenuRequested, this, [this, item](const QPoint& pos) {
    OnItemContextPopup(item);
    JvMenuResList->popup(item->mapToGlobal(pos));
  });
  item->installEventFilter(this);
}

int TMainForm::FindInsertIndex(TSubsListResourceItem* item) const {
  const IResourceInfoPtr info = item->ResInfo();
  if (info && info->GetPlayStatus() == psNotReleased) return FItemMap.size() - 1;
  if (item->UpdateCount() != 0) return 0;
  const qint64 mine = item->UpdateTimeKey();
  int newer = -1, older = -1;
  qint64 newerTime = 0, olderTime = 0;
  const QList<QWidget*>& entries = FListContainer->Items();
  for (int i = 0; i < entries.size(); ++i) {
    auto* other = qobject_cast<TSubsListResourceItem*>(entries[i]);
    if (!other || other == item || other->UpdateCount() != 0) continue;
    const qint64 t = other->UpdateTimeKey();
    if (t > mine && (newer < 0 || t < newerTime)) {
      newer = i;
      newerTime = t;
    } else if (t < mine && (older < 0 || t > olderTime)) {
      older = i;
      olderTime = t;
    }
  }
  if (newer >= 0) return newer + 1;
  if (older >= 0) return older;
  // No other read entry: below the unread ones, which stay on top.
  int unread = 0;
  for (QWidget* w : entries)
    if (auto* other = qobject_cast<TSubsListResourceItem*>(w);
        other && other != item && other->UpdateCount() != 0)
      ++unread;
  return unread;
}

void TMainForm::UpdateFollowItem(const IResourceInfoPtr& info) {
  const QString id = info->GetResID();
  TSubsListResourceItem* item = FItemMap.value(id);
  if (!item) return;
  const QString posterFile = info->GetPosterFile();
  const bool hasPoster = !posterFile.isEmpty() && QFile::exists(posterFile);
  if (hasPoster) {
    const QPixmap picture(posterFile);
    if (picture.isNull())
      LogError(QStringLiteral("LoadImage Error: ") + id);
    else
      item->Poster->SetPicture(picture);
  }
  if (info->GetUpdateCount() > 0) {
    FUpdates.insert(id, info);
    FListContainer->Move(FListContainer->IndexOf(item), 0);
    ShowUpdateSign(true);
    if (hasPoster) FPopupMgr->AddUpdate(info);
    if (FItemUpdatesMap.value(id, -1) < info->GetUpdateCount()) {
      FItemUpdatesMap.insert(id, info->GetUpdateCount());
      if (const IEpisodeMgrPtr mgr = FEpMgrDic.value(id)) mgr->Update();
    }
  }
  item->SetData(info);
}

void TMainForm::RemoveFollowItem(const QString& id) {
  FUpdates.remove(id);
  if (TSubsListResourceItem* item = FItemMap.take(id)) {
    FListContainer->Remove(item);
    item->deleteLater();
  }
  FItemUpdatesMap.remove(id);
}

void TMainForm::MarkRead(const QString& id) {
  if (TSubsListResourceItem* item = FItemMap.value(id)) {
    item->MarkAsRead();
    RunRequest(this, std::make_shared<TMarkAsRead>(nullptr, LoginName(), id));
  }
  FUpdates.remove(id);
  if (FUpdates.isEmpty()) {
    LogMedium(QStringLiteral("No more updates."));
    ShowUpdateSign(false);
  }
}

void TMainForm::ShowUpdateSign(bool flag) {
  FTrayIconIndex = flag ? 1 : 0;
  TrayIcon1->setIcon(QIcon(SkinPixmap(flag ? QStringLiteral("tray_update") : QStringLiteral("tray_normal"))));
  TrayIcon1->setToolTip(flag ? QStringLiteral("有更新") : QStringLiteral("Zefo"));
}

void TMainForm::OpenDetails(const QString& id) {
  LogHigh(QStringLiteral("OpenDetails ") + id);
  const IResourceInfoPtr info = FSubscriptionsMgr->GetItem(id);
  if (!info) return;  // the recently watched feed joins here with its own work
  IEpisodeMgrPtr mgr = FEpMgrDic.value(id);
  if (!mgr) {
    mgr = TEpisodeMgr::Create(info, [this] { return LoginName(); });
    FEpMgrDic.insert(id, mgr);
  }
  if (TSubsListResourceItem* item = FItemMap.value(id); item && item->UpdateCount() > 0) {
    LogMedium(QString::asprintf("%s Updates:%d", qUtf8Printable(info->GetResName()), item->UpdateCount()));
    MarkRead(id);
  }
  if (FWindows.ShowDetails)
    FWindows.ShowDetails(info, mgr);
  else
    LogHigh(QStringLiteral("TDetailForm2.SetData %1").arg(id));
}

void TMainForm::Follow(const IResourceInfoPtr& info) {
  if (!info) return;
  RunRequest(this, std::make_shared<TFollowResource>(nullptr, LoginName(), info->GetResID()));
  FSubscriptionsMgr->Add(info->GetResID(), info);
}

void TMainForm::CancelFollow(const QString& id) {
  if (!FSubscriptionsMgr->Has(id)) return;
  RunRequest(this, std::make_shared<TCancelFollow>(nullptr, LoginName(), id));
  FSubscriptionsMgr->Remove(id);
  FDBResources->Remove(id);
}

void TMainForm::OnItemContextPopup(TResourceItem* item) {
  FContextItem = item;
  const bool followed = FSubscriptionsMgr->Has(item->ResID);
  N4->setText(followed ? QStringLiteral("取消关注") : QStringLiteral("关注"));
  N5->setEnabled(!(item->ResInfo() && item->ResInfo()->GetPlayStatus() == psNotReleased));
}

void TMainForm::NofollowClick() {
  if (!FContextItem) return;
  const IResourceInfoPtr info = FContextItem->ResInfo();
  if (FSubscriptionsMgr->Has(FContextItem->ResID)) {
    QPointer<TResourceItem> item = FContextItem;
    CancelFollow(item->ResID);
    if (item) item->SetFollowed(false);
  } else {
    Follow(info);
    FContextItem->SetFollowed(true);
  }
}

void TMainForm::ViewDetailClick() {
  if (FContextItem) OpenDetails(FContextItem->ResID);
}

void TMainForm::OnLibraryFollowed(const QString& json) {
  const std::shared_ptr<TJSON2Resources> list = TJSON2Resources::FromJSON(json);
  if (!list) return;
  bNewSub = true;
  FSubscriptionsMgr->Merge(*list);
  bNewSub = false;
  FDBResources->Merge(*list);
}

void TMainForm::RefreshTimeDisplays() {
  for (TSubsListResourceItem* item : FItemMap) item->RefreshTimeDisplay();
}

void TMainForm::ClearUserData() {
  ShowUpdateSign(false);
  FSubscriptionsMgr->Clear();
  for (TSubsListResourceItem* item : FItemMap) {
    FListContainer->Remove(item);
    delete item;
  }
  FItemMap.clear();
  FItemUpdatesMap.clear();
  FUpdates.clear();
  FListContainer->Clear();
  FRecentContainer->Clear();
  delete FAddingItem;
  FAddingItem = nullptr;
  FAddingItemForm.reset();
  FPopupMgr->Clear();
}

// Pages, scrolling, windows -------------------------------------------------

void TMainForm::SwitchPage(int page) {
  FActivePage = page == 2 ? 2 : 1;
  WrapFollow->setVisible(FActivePage == 1);
  WrapRecent->setVisible(FActivePage == 2);
  TabFollow->SetActiveImg(FActivePage == 1 ? kTabActive : kTabNormal);
  TabRecent->SetActiveImg(FActivePage == 2 ? kTabActive : kTabNormal);
  if (FActivePage == 2 && FWindows.LoadPlayHistory) FWindows.LoadPlayHistory();
}

int TMainForm::SnapScroll(int position, int page) {
  const int snapped = kEntryHeight * ((position + page) / kEntryHeight) - page;
  return snapped < 0 ? 0 : snapped;
}

void TMainForm::OnScroll(TVScrollBar* bar, int& position) {
  if (!isVisible()) return;
  const int snapped = SnapScroll(position, bar->pageSize());
  if (snapped != position) {
    bar->SetPosition(snapped);  // reports again, with the snapped position
    return;
  }
  int& stored = bar == VScrollBar1 ? FScrollPos1 : FScrollPos2;
  TPanelContainer* container = bar == VScrollBar1 ? FListContainer : FRecentContainer;
  if (snapped == stored) return;
  const int shift = stored - snapped;
  for (QWidget* panel : container->Items()) panel->move(panel->x(), panel->y() + shift);
  stored = snapped;
  container->update();
}

// A list's scroll bar covers its content and shows only when the content
// is taller than the view; the list gives up the bar's width (plus a gap).
void TMainForm::FitListToContent(TVScrollBar* bar, TPanelContainer* container, QWidget* page, int gap) {
  bar->setPageSize(Wrap->height());
  bar->setMin(0);
  bar->setMax(container->ContentHeight());
  bar->setVisible(bar->pageSize() < bar->max());
  container->resize(Wrap->width() - (bar->isVisibleTo(page) ? bar->width() + gap : 0), page->height());
}

void TMainForm::OnFollowListChanged() { FitListToContent(VScrollBar1, FListContainer, WrapFollow, 0); }

void TMainForm::OnRecentListChanged() { FitListToContent(VScrollBar2, FRecentContainer, WrapRecent, 2); }

void TMainForm::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (FActivePage == 1)
    VScrollBar1->SetPosition(FScrollPos1 - delta);
  else
    VScrollBar2->SetPosition(FScrollPos2 - delta);
  event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The list area is anchored on all sides.
  PageControlWrap->setGeometry(2, kListTop, width() - 4, qMax(0, height() - kListTop - 2));
  Wrap->setGeometry(PageControlWrap->rect());
  for (QWidget* page : {WrapFollow, WrapRecent}) page->setGeometry(0, 3, Wrap->width(), Wrap->height() - 3);
  VScrollBar1->setGeometry(WrapFollow->width() - 8, 0, 8, WrapFollow->height());
  VScrollBar2->setGeometry(WrapRecent->width() - 8, 0, 8, WrapRecent->height());
  if (FLoadingItem) FLoadingItem->setGeometry(Wrap->rect());
  OnFollowListChanged();
  OnRecentListChanged();
}

void TMainForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  const int listBottom = PageControlWrap->geometry().bottom() + 1;
  p.fillRect(QRect(0, listBottom, width(), height() - listBottom), kStripColor);
  p.setPen(kFrameColor);
  p.drawRect(QRect(0, kListTop - 5, width() - 1, height() - (kListTop - 5) - 1));
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FFirstShow) {
    FFirstShow = false;
    if (!FVersionReceived) {
      FLoadingForm = std::make_unique<TLoadingForm>();
      FLoadingItem = new TLoadingItem(this, FLoadingForm.get());
      FLoadingItem->setParent(Wrap);
      FLoadingItem->setGeometry(Wrap->rect());
      FLoadingItem->SetText(QStringLiteral("正在获取版本信息..."));
      FLoadingItem->show();
      FLoadingItem->raise();
    }
  }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (auto* tab = qobject_cast<TImageSwitch*>(watched); tab && tab->parentWidget() == TabContainer) {
    if (event->type() == QEvent::Enter && tab->ActiveImg() == kTabNormal) tab->SetActiveImg(kTabHover);
    if (event->type() == QEvent::Leave && tab->ActiveImg() == kTabHover) tab->SetActiveImg(kTabNormal);
  } else if (watched == ImageName && event->type() == QEvent::MouseButtonPress) {
    setFocus();
  } else if (watched == LabelInput && event->type() == QEvent::MouseButtonRelease) {
    LogMedium(QStringLiteral("TMainForm: search panel requested"));
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    if (auto* item = qobject_cast<TSubsListResourceItem*>(watched)) OpenDetails(item->ResID);
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::ShowMainForm() {
  if (y() == kTrayTop) move(x(), 0);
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

void TMainForm::OpenResourceForm() {
  const QString title = FFirstLogin ? QStringLiteral("新手引导") : QStringLiteral("资源库");
  const QString url = ServiceConfig::ServiceUrl() +
                      (FFirstLogin ? QStringLiteral("/beginner/index") : QStringLiteral("/client/resource"));
  if (FWindows.ShowResourceForm)
    FWindows.ShowResourceForm(title, url);
  else
    LogHigh(QStringLiteral("TMainForm.OpenResourceForm %1 %2").arg(title, url));
}

QString TMainForm::FeedbackUrl(const QString& thirdName) {
  QString post = ServiceConfig::ForumUrl() + QStringLiteral("/post.html?mc=thread&fid=2");
  QString encoded;
  for (const QChar c : post) {
    switch (c.unicode()) {
      case ':':
        encoded += QStringLiteral("%3A");
        break;
      case '/':
        encoded += QStringLiteral("%2F");
        break;
      case '?':
        encoded += QStringLiteral("%3F");
        break;
      case '=':
        encoded += QStringLiteral("%3D");
        break;
      case '&':
        encoded += QStringLiteral("%26");
        break;
      default:
        encoded += c;
    }
  }
  return ServiceConfig::ServiceUrl() + QStringLiteral("/connect/auto?idStr=%1&callback=").arg(thirdName) +
         encoded;
}

void TMainForm::OpenWish(const QString&) { OpenUrl(FeedbackUrl(FUserInfo.ThirdName())); }

void TMainForm::ShowUpdateWindow() {
  if (FWindows.ShowUpdate)
    FWindows.ShowUpdate(FIgnoredVersion, false);
  else
    LogHigh(QStringLiteral("TMainForm.ShowUpdateWindow %1").arg(FIgnoredVersion.Version));
}

void TMainForm::ButtonMinClick() { HideToTray(); }

void TMainForm::HideToTray() {
  FDock->WindowHidden();
  hide();
}

void TMainForm::Exit() {
  FCanClose = true;
  close();
}

void TMainForm::ButtonCloseClick() {
  if (FCfg->ClosePromot()) {
    const int answer = FWindows.ClosePrompt ? FWindows.ClosePrompt() : DefaultClosePrompt(this);
    switch (answer) {
      case cprExit:
        Exit();
        break;
      case cprHide:
        HideToTray();
        break;
      case cprHideRemember:
        FCfg->SetCloseToTray(true);
        HideToTray();
        break;
      case cprExitRemember:
        FCfg->SetCloseToTray(false);
        Exit();
        break;
      default:
        break;
    }
    return;
  }
  if (FCfg->CloseToTray())
    HideToTray();
  else
    Exit();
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
  TrayIcon1->hide();
  event->accept();
  QCoreApplication::quit();
}

// Timers --------------------------------------------------------------------

void TMainForm::TimerCheckUpdateTimer() {
  const int r = static_cast<int>(QRandomGenerator::global()->bounded(10));
  TimerCheckUpdate->setInterval(qMax(1, static_cast<int>((1800000 + r * 180000) * DelayScale())));
  CheckLatestVersion();
}

void TMainForm::TimerStatTimer() {
  const bool autoRunSet = FCfg->RunOnStartup();
  const bool autoRunEffective = IsFirstSwitch(FArgs, QStringLiteral("-autostart"));
  RunRequest(this, std::make_shared<TAutoRunStat>(nullptr, LoginName(), autoRunSet, autoRunEffective));
  TimerStat->stop();
  TimerHeartBeatStatTimer();
  TimerHeartBeatStat->start();
}

void TMainForm::TimerHeartBeatStatTimer() {
  RunRequest(this, std::make_shared<THeartBeat>(nullptr, LoginName()));
}

}  // namespace zefo
