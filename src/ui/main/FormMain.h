#pragma once
// The main panel: the coordinator of the follow list and recently watched
// pages, the header, the tray, the start-up chain, and the owner of every
// per-run data object. Each concern lives in a unit of its own; this window
// wires them together and implements what the other windows call.

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

#include "data/I_Collection.h"
#include "data/episodes/EpisodeManager.h"
#include "net/service/LatestVersion.h"
#include "ui/main/MainFormWindows.h"
#include "ui/main/entries/T_ResourceItem.h"

class QTimer;

class QMenu;

namespace zefo {

class TAboutForm;
class TAccountForm;
class TSettingForm;

class TCollection;
class TConfig;
class TDataModule2;
class TDBResources;
class TEdgeDock;
class TEntryMenu;
class TFollowListView;
class TIniHelper;
class TJSON2Resources;
class TListArea;
class TLoadingItem;
class TMainHeader;
class TMainTray;
class TPopupManager;
class TPushConnection;
class TExternalResourceManager;
class TRecentListView;
class TRecentMgr;
class TSearchPanel;
class TResourceItem;
class TResourceManager;
class TScrolledList;
class TStartupChain;
class TSubsListResourceItem;
class TUserInfo;
class TVScrollBar;

class TMainForm : public QWidget, public IObserver {
  Q_OBJECT
 public:
  TMainForm(TIniHelper& ini, TUserInfo& userInfo, TDataModule2& db, const QStringList& args,
            TMainFormWindows windows = {}, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The follow list's change batches.
  void Update(const std::vector<TCollectionChange>& changes) override;

  // The detail window showing the resource; null when it cannot be had.
  IDetailWindow* OpenDetails(const QString& id);
  // Puts a resource on top of the recently watched page (a play, or the
  // recently watched feed).
  void OnRecents(const IResourceInfoPtr& info);
  // Asks the service for the play history (the recently watched feed).
  void LoadPlayHistory();
  // A recommendation or a fulfilled wish, from the pushed feeds.
  void OnRecommend(const IResourceInfoPtr& info);
  // A record of the recently watched feed that came on its own (a single
  // resource, a poster after the history).
  void OnRecentRecord(const IResourceInfoPtr& info);
  void OnWish(const IResourceInfoPtr& info);
  // The login window (made when none is open); with an address, straight to
  // that login page.
  void OpenLogin(const QString& url = QString());
  // A login result handed over by a login page.
  void OnLogin(const QString& json);
  void ShowProfile(const QString& name, const QString& avatarFile, const QString& avatarUrl);
  void OnAvatarLoaded(const QString& file);
  void Logout();
  void ShowLoggedOut();
  bool Logged() const { return FLogged; }
  // The account window (made on first use), refreshed and shown.
  void ShowAccount();
  TAccountForm* Account() const { return FAccount; }
  void MarkRead(const QString& id);
  void Follow(const IResourceInfoPtr& info);
  void CancelFollow(const QString& id);
  void ShowMainForm();
  // Ends the client: the push connection stopped, the height stored, the
  // panel closed.
  void Exit();
  void OnTopChanged();
  void SwitchPage(int page);
  void OpenResourceForm();
  // The library window searching the keyword.
  void SearchInLibrary(const QString& keyword);
  // The search panel, opened from the search bar.
  void OpenSearch();
  void OpenWish(const QString& name);
  void ShowUpdateWindow();
  // The settings window (made on first use and kept) and the about window,
  // shown and brought to the front.
  void ShowSettings();
  void ShowAbout();
  // Resources the user followed on the library page, as its JSON text.
  void OnLibraryFollowed(const QString& json);
  void ClearUserData();
  // The cached list at once, then the service's.
  void LoadSubscriptions();
  void ShowUpdateSign(bool flag);
  void StopPush();
  void RefreshTimeDisplays();

  // Read access for tests and later windows.
  IResourceManagerPtr SubscriptionsMgr() const;
  TStartupChain& Chain() const { return *FChain; }
  TMainHeader& Header() const { return *FHeader; }
  TMainTray& Tray() const { return *FTray; }
  TFollowListView& FollowList() const { return *FFollowList; }
  TListArea& Lists() const { return *FLists; }
  TRecentListView& RecentList() const { return *FRecentList; }
  TRecentMgr& RecentMgr() const { return *FRecentMgr; }
  TSearchPanel& Search() const { return *FSearch; }
  TSubsListResourceItem* FollowItem(const QString& id) const;
  TLoadingItem* LoadingItem() const;
  TPopupManager& PopupMgr() const { return *FPopupMgr; }
  // The pushed feeds, as the push connection hands them their texts.
  TExternalResourceManager& RecommendFeed() const { return *FRecommendMgr; }
  TExternalResourceManager& WishFeed() const { return *FWishMgr; }
  TPushConnection& Push() const { return *FPush; }
  TEdgeDock& Dock() const { return *FDock; }
  TEntryMenu& ItemMenu() const { return *JvMenuResList; }
  int ActivePage() const { return FActivePage; }
  int EpisodeManagerCount() const { return FEpMgrDic.size(); }
  int UnreadCount() const { return FUpdates.size(); }
  bool Closing() const { return FClosing; }

 signals:
  void SubscriptionsLoaded();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnProfileClicked();
  void BuildLists();
  void BuildTrayAndMenus();
  void OnLoadSubscriptionsDue(bool first);
  void OnSubscriptions(const std::shared_ptr<TJSON2Resources>& list);
  void OnUnread(const IResourceInfoPtr& info, bool hasPoster, bool countRaised);
  void ButtonCloseClick();
  void HideToTray();
  void OpenPage(const QString& url);
  QString LoginName() const;
  // The record of a resource the window shows: followed, else recently
  // watched; null when neither holds it.
  IResourceInfoPtr FindResource(const QString& id) const;
  // What the entries of every list do.
  TEntryEvents EntryEvents();
  // The library window, made on first use; null when it cannot be had.
  IResourceWindow* ResourceWindow();
  // Around the resources of one pushed feed: the pop-ups are placed at the
  // end, and the wishes followed meanwhile join the follow list together.
  void BeginFeedBatch();
  void EndFeedBatch();

  TIniHelper& FIni;
  TUserInfo& FUserInfo;
  TDataModule2& FDb;
  QStringList FArgs;
  TMainFormWindows FWindows;
  std::unique_ptr<TConfig> FCfg;

  bool FCanClose = false;
  bool FClosing = false;
  bool FFirstLogin = false;
  bool FFirstShow = true;
  bool FListPainted = false;
  int FActivePage = 1;

  QHash<QString, IResourceInfoPtr> FUpdates;
  QHash<QString, IEpisodeMgrPtr> FEpMgrDic;

  std::shared_ptr<TResourceManager> FSubscriptionsMgr;
  std::unique_ptr<TDBResources> FDBResources;
  std::unique_ptr<TPopupManager> FPopupMgr;
  std::shared_ptr<TExternalResourceManager> FRecommendMgr;
  std::shared_ptr<TExternalResourceManager> FWishMgr;
  std::unique_ptr<TCollection> FFeedFollows;  // during a feed's batch
  std::shared_ptr<TRecentMgr> FRecentMgr;
  TRecentListView* FRecentList = nullptr;
  TSearchPanel* FSearch = nullptr;
  IDetailWindow* FDetail = nullptr;          // frees itself when closed
  IResourceWindow* FResourceForm = nullptr;  // hidden when closed, kept
  ILoginWindow* FLoginForm = nullptr;        // frees itself when closed
  bool FLogged = false;
  QMenu* FLogoutMenu = nullptr;
  TAccountForm* FAccount = nullptr;
  std::unique_ptr<TSettingForm> FSettingForm;  // kept between openings
  std::unique_ptr<TAboutForm> FAboutForm;
  TStartupChain* FChain = nullptr;
  TPushConnection* FPush = nullptr;
  TEdgeDock* FDock = nullptr;
  TMainHeader* FHeader = nullptr;
  TMainTray* FTray = nullptr;
  TFollowListView* FFollowList = nullptr;

  TListArea* FLists = nullptr;

  TEntryMenu* JvMenuResList = nullptr;
  QTimer* TimerRefreshTimeDisplay = nullptr;
};

}  // namespace zefo
