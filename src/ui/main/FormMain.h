#pragma once
// The main panel: follow list and recently watched pages, search bar, tray
// icon, the start-up chain of service requests, and the owner of every
// per-run data object.

#include <QHash>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>

#include "data/I_Collection.h"
#include "data/episodes/EpisodeManager.h"
#include "net/NetInterfaces.h"
#include "net/service/LatestVersion.h"

class QLabel;
class QMenu;
class QAction;
class QTimer;

namespace zefo {

class TAddingItem;
class TAddingItemForm;
class TConfig;
class TDataModule2;
class TDBResources;
class TEdgeDock;
class TImageButton;
class TImageSwitch;
class TIniHelper;
class TLoadingForm;
class TLoadingItem;
class TPanelContainer;
class TPopupManager;
class TPushConnection;
class TQualityImage;
class TResourceItem;
class TResourceListItemForm;
class TResourceManager;
class TSubsListResourceItem;
class TRecentResourceItem;
class TUserInfo;
class TVScrollBar;

// Close prompt answers: cancelled, exit, hide, hide and remember, exit and
// remember.
enum TClosePromptResult {
  cprCancel = 2,
  cprExit = 6,
  cprHide = 7,
  cprHideRemember = 13,
  cprExitRemember = 14
};

// What the windows that come later (detail, library, login, settings,
// update, about) are asked to do. Until they exist the main window logs the
// call; tests and those windows hook in here.
struct TMainFormWindows {
  std::function<int()> ClosePrompt;  // a TClosePromptResult
  std::function<void(const IResourceInfoPtr&, const IEpisodeMgrPtr&)> ShowDetails;
  std::function<void(const QString& title, const QString& url)> ShowResourceForm;
  std::function<void(const TUpdateInfo& info, bool modal)> ShowUpdate;
  std::function<void()> ShowSettings;
  std::function<void()> ShowAbout;
  std::function<void()> LoadPlayHistory;
};

class TMainForm : public QWidget, public IObserver {
  Q_OBJECT
 public:
  TMainForm(TIniHelper& ini, TUserInfo& userInfo, TDataModule2& db, const QStringList& args,
            TMainFormWindows windows = {}, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The follow list's change batches.
  void Update(const std::vector<TCollectionChange>& changes) override;

  void OpenDetails(const QString& id);
  void MarkRead(const QString& id);
  void Follow(const IResourceInfoPtr& info);
  void CancelFollow(const QString& id);
  void ShowMainForm();
  void OnTopChanged();
  void SwitchPage(int page);
  void OpenResourceForm();
  void OpenWish(const QString& name);
  void ShowUpdateWindow();
  // Resources the user followed on the library page, as its JSON text.
  void OnLibraryFollowed(const QString& json);
  void ClearUserData();
  void LoadSubscriptions();
  void CheckLatestVersion();
  void OnLatestVersion(const QString& text);
  void OnSubscriptions(const QString& text);
  void ShowUpdateSign(bool flag);
  void StopPush();
  void RefreshTimeDisplays();
  // The feedback page's address.
  static QString FeedbackUrl(const QString& thirdName);
  // The offset a list takes for a scroll-bar position: the bottom of the
  // view on an entry boundary.
  static int SnapScroll(int position, int page);

  // Read access for the tray, tests and later windows.
  IResourceManagerPtr SubscriptionsMgr() const;
  TPanelContainer* ListContainer() const { return FListContainer; }
  TSubsListResourceItem* FollowItem(const QString& id) const { return FItemMap.value(id); }
  TLoadingItem* LoadingItem() const { return FLoadingItem; }
  TAddingItem* AddingItem() const { return FAddingItem; }
  TPopupManager& PopupMgr() const { return *FPopupMgr; }
  TPushConnection& Push() const { return *FPush; }
  TVScrollBar* FollowScrollBar() const { return VScrollBar1; }
  TEdgeDock& Dock() const { return *FDock; }
  QSystemTrayIcon& TrayIcon() const { return *TrayIcon1; }
  QMenu& TrayMenu() const { return *JvMenuTray; }
  QMenu& ItemMenu() const { return *JvMenuResList; }
  int TrayIconIndex() const { return FTrayIconIndex; }
  int ActivePage() const { return FActivePage; }
  int ScrollPos1() const { return FScrollPos1; }
  bool VersionReceived() const { return FVersionReceived; }
  bool Logged() const { return FLogged; }
  const TUpdateInfo& IgnoredVersion() const { return FIgnoredVersion; }
  QTimer& CheckUpdateTimer() const { return *TimerCheckUpdate; }
  int EpisodeManagerCount() const { return FEpMgrDic.size(); }
  int UnreadCount() const { return FUpdates.size(); }
  bool Closing() const { return FClosing; }
  void OnItemContextPopup(TResourceItem* item);

 signals:
  void SubscriptionsLoaded();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildHeader();
  void BuildLists();
  void BuildTrayAndMenus();
  void StartTimers();
  void RetryLater(int delayMs, void (TMainForm::*step)());
  void AddFollowItem(const IResourceInfoPtr& info);
  void UpdateFollowItem(const IResourceInfoPtr& info);
  void RemoveFollowItem(const QString& id);
  int FindInsertIndex(TSubsListResourceItem* item) const;
  void DestroyLoadingItem();
  void FitListToContent(TVScrollBar* bar, TPanelContainer* container, QWidget* page, int gap);
  void OnFollowListChanged();
  void OnRecentListChanged();
  void OnScroll(TVScrollBar* bar, int& position);
  void ButtonCloseClick();
  void ButtonMinClick();
  void HideToTray();
  void Exit();
  void OnDetailPlay(const IResourceInfoPtr& info);
  void TimerCheckUpdateTimer();
  void TimerStatTimer();
  void TimerHeartBeatStatTimer();
  void NofollowClick();
  void ViewDetailClick();
  QString LoginName() const;

  TIniHelper& FIni;
  TUserInfo& FUserInfo;
  TDataModule2& FDb;
  QStringList FArgs;
  TMainFormWindows FWindows;
  std::unique_ptr<TConfig> FCfg;

  bool bNewSub = false;
  bool FVersionReceived = false;
  bool FLogged = false;
  bool FCanClose = false;
  bool FClosing = false;
  bool FFirstLogin = false;
  bool FFirstShow = true;
  int FActivePage = 1;
  int FScrollPos1 = 0, FScrollPos2 = 0;
  int FTrayIconIndex = 0;
  QPointer<TResourceItem> FContextItem;
  TUpdateInfo FIgnoredVersion;

  QHash<QString, TSubsListResourceItem*> FItemMap;
  QHash<QString, int> FItemUpdatesMap;
  QHash<QString, IResourceInfoPtr> FUpdates;
  QHash<QString, IEpisodeMgrPtr> FEpMgrDic;

  std::shared_ptr<TResourceManager> FSubscriptionsMgr;
  std::unique_ptr<TDBResources> FDBResources;
  std::unique_ptr<TPopupManager> FPopupMgr;
  TPushConnection* FPush = nullptr;
  TEdgeDock* FDock = nullptr;

  // Header, search bar, tabs.
  TQualityImage* ImageBG = nullptr;
  TQualityImage* ImageName = nullptr;
  TQualityImage* ImageAvatar = nullptr;
  TQualityImage* ImageMask = nullptr;
  QLabel* LabelProfileName = nullptr;
  TImageButton* ButtonMenu = nullptr;
  TImageButton* ButtonMin = nullptr;
  TImageButton* ButtonClose = nullptr;
  QLabel* LabelVersion = nullptr;
  TQualityImage* imgSearchBK = nullptr;
  QLabel* LabelInput = nullptr;
  QWidget* TabContainer = nullptr;
  TImageSwitch* TabFollow = nullptr;
  TImageSwitch* TabRecent = nullptr;
  TImageSwitch* TabResource = nullptr;

  // Lists.
  QWidget* PageControlWrap = nullptr;
  QWidget* Wrap = nullptr;
  QWidget* WrapFollow = nullptr;
  QWidget* WrapRecent = nullptr;
  TVScrollBar* VScrollBar1 = nullptr;
  TVScrollBar* VScrollBar2 = nullptr;
  TPanelContainer* FListContainer = nullptr;
  TPanelContainer* FRecentContainer = nullptr;
  std::unique_ptr<TResourceListItemForm> FResourceListItemForm;
  std::unique_ptr<TLoadingForm> FLoadingForm;
  std::unique_ptr<TAddingItemForm> FAddingItemForm;
  TLoadingItem* FLoadingItem = nullptr;
  TAddingItem* FAddingItem = nullptr;

  // Tray, menus, timers.
  QSystemTrayIcon* TrayIcon1 = nullptr;
  QMenu* JvMenuTray = nullptr;
  QAction* TrayShow = nullptr;
  QMenu* JvMenuResList = nullptr;
  QAction* N4 = nullptr;
  QAction* N5 = nullptr;
  QTimer* TimerCheckUpdate = nullptr;
  QTimer* TimerStat = nullptr;
  QTimer* TimerRefreshTimeDisplay = nullptr;
  QTimer* TimerHeartBeatStat = nullptr;
};

}  // namespace zefo
