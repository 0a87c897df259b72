#pragma once
// One run of the client, without any window: the follow list and its
// cache, the pushed and played feeds, the push connection, the start-up
// chain, the settings and the episode managers of the shows opened. What
// the user does comes in as calls (Follow, CancelFollow, MarkRead, Login,
// Logout, OpenDetails); what it leads to goes out as signals, which the
// windows show. Its rules are tested without a window.

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

#include "data/I_Collection.h"
#include "data/ResourceInfo.h"
#include "data/episodes/EpisodeManager.h"
#include "net/service/LatestVersion.h"
#include "session/SeenUpdates.h"
#include "session/StartupChain.h"

class QTimer;

namespace zefo {

class TCollection;
class TConfig;
class TDataModule2;
class TDBResources;
class TExternalResourceManager;
class TIniHelper;
class TJSON2Resources;
class TPushConnection;
class TRecentMgr;
class TResourceManager;
class TUserInfo;

// The pop-up window a resource goes to.
enum class TPopupKind { Update, Wish, Recommend };

class TSession : public QObject, public IObserver {
  Q_OBJECT
 public:
  // args: the command line ("-autostart" first: the desktop started us).
  TSession(TIniHelper& ini, TUserInfo& user, TDataModule2& db, const QStringList& args,
           QObject* parent = nullptr);
  ~TSession() override;

  // The cached follow list at once (CachedListLoaded), then the server time
  // and the version check; the first version reply loads the follow list
  // (the cache again, then the service's). Also keeps the start-up entry pointing at this
  // executable and starts the usage statistics.
  void Start();
  // The menu's "更新": the service is asked now; VersionChecked or
  // VersionCheckFailed answers.
  void CheckVersionNow();
  // "暂不更新" on an optional offer: that version is not offered again at
  // start or by the routine checks (a newer one is, and a compulsory one
  // always).
  void DeclineVersion(const QString& version);

  // Sends the follow request; the resource joins the follow list and the
  // cache (during a pushed feed, together at its end).
  void Follow(const IResourceInfoPtr& info);
  // Only for a followed resource: the cancel request, out of the follow list
  // and the cache.
  void CancelFollow(const QString& id);
  // A followed resource's updates are read (request sent); the update sign
  // goes with the last unread one.
  void MarkRead(const QString& id);
  // A resource that is followed or on the recently watched page: its
  // episode manager (made once), marked read when it has updates, and
  // DetailsOpened. False for any other id.
  bool OpenDetails(const QString& id);
  // A login result handed over by a login page.
  void Login(const QString& json);
  void Logout();
  // Resources followed on the library page, as its JSON text: at the top of
  // the follow list, and in the cache.
  void OnLibraryFollowed(const QString& json);
  // A play (or the recently watched feed): the resource goes on top of the
  // recently watched page; one new to it is asked for in full once.
  void OnRecents(const IResourceInfoPtr& info);
  // Asks the service for the play history.
  void LoadPlayHistory();
  // The cached list at once, then the service's.
  void LoadSubscriptions();
  // The user's lists, unread updates, pop-ups and pushed feeds go (a switch
  // of user); the cache is kept.
  void ClearUserData();
  // Stores the profile name and avatar path; the avatar is fetched from
  // avatarUrl when one is given.
  void ShowProfile(const QString& name, const QString& avatarFile, const QString& avatarUrl);
  void StopPush();
  // The client ends: the push connection stops for good.
  void Close();

  // The follow list's change batches.
  void Update(const std::vector<TCollectionChange>& changes) override;

  QString LoginName() const;
  bool Logged() const { return FLogged; }
  // The record of a resource: followed, else on the recently watched page,
  // else in the recently watched feed; null when none holds it.
  IResourceInfoPtr FindResource(const QString& id) const;
  IResourceManagerPtr SubscriptionsMgr() const;
  // While FollowListChanged delivers a follow-list reply's batch: rows made
  // ahead for its records, in the batch's order (a change whose record has
  // none is made a row as usual). Empty otherwise.
  const std::vector<TFollowRowPtr>& PreparedRows() const;
  TDBResources& Cache() const { return *FDBResources; }
  TStartupChain& Chain() const { return *FChain; }
  TPushConnection& Push() const { return *FPush; }
  // The pushed feeds, as the push connection hands them their texts.
  TExternalResourceManager& RecommendFeed() const { return *FRecommendMgr; }
  TExternalResourceManager& WishFeed() const { return *FWishMgr; }
  TRecentMgr& RecentMgr() const { return *FRecentMgr; }
  TConfig& Config() const { return *FCfg; }
  TUserInfo& User() const { return FUserInfo; }
  int UnreadCount() const { return FUpdates.size(); }
  int EpisodeManagerCount() const { return FEpMgrDic.size(); }

 signals:
  // The start-up chain: a version newer than this build was announced, and
  // not one the user turned down.
  void NewVersion(const TUpdateInfo& info);
  // The answer to CheckVersionNow, newer or not, turned down or not.
  void VersionChecked(const TUpdateInfo& info);
  void VersionCheckFailed(TVersionCheckError error);
  // The first version reply: the follow list loads next.
  void VersionReceived();
  // The cached list was put in (it may be empty): at start, and by every
  // LoadSubscriptions.
  void CachedListLoaded();
  // The service's follow list was taken in (a faulty one changed nothing).
  void SubscriptionsLoaded();

  // One batch of follow-list changes, in the order to apply them;
  // newAtTop: new resources go to the top (followed on the library page).
  // records, when not empty: the record of each change (null for a
  // removal), so that the window need not look each up.
  void FollowListChanged(const std::vector<TCollectionChange>& changes, bool newAtTop,
                         const std::vector<IResourceInfoPtr>& records);
  // A followed resource was marked read.
  void MarkedRead(const QString& id);
  // Unread updates came (true) or the last was read (false).
  void UpdateSignChanged(bool on);
  // The pop-ups: what should pop up, and around a batch, so that they are
  // placed once at its end.
  void PopUp(TPopupKind kind, const IResourceInfoPtr& info);
  void PopupBatch(bool begins);
  // ClearUserData: the lists, pop-ups and search results shown go.
  void UserDataCleared();
  // The service answered a request to bind an account to the login.
  void BindingsChanged();

  // The recently watched page: a resource on top, one put where the last
  // history has it, a newer record of one it shows.
  void RecentOnTop(const IResourceInfoPtr& info);
  void RecentInOrder(const IResourceInfoPtr& info, const QStringList& history);
  void RecentRefreshed(const IResourceInfoPtr& info);

  // The detail window should show this resource.
  void DetailsOpened(const IResourceInfoPtr& info, const IEpisodeMgrPtr& episodes);

  // The profile (User()) is shown: after a login or at start.
  void ProfileShown();
  // The avatar file is on disk.
  void AvatarLoaded(const QString& file);
  void LoggedOut();
  // The login was not taken: the settings folder could not be written.
  void LoginNotStored(const QString& folder);

  // The setting "main panel on top" changed.
  void MainPanelOnTopChanged();

 private:
  // The told counts are written shortly after the change is on screen.
  void StoreSeenAfterPaint();
  void OnLoadSubscriptionsDue(bool first);
  void OnNewVersion(const TUpdateInfo& info);
  void LoadCachedList();
  void OnSubscriptions(const std::shared_ptr<TJSON2Resources>& list,
                       const std::shared_ptr<const TPreparedList>& prepared);
  void OnAvatarLoaded(const QString& file);
  void OnRecommend(const IResourceInfoPtr& info);
  void OnWish(const IResourceInfoPtr& info);
  void OnRecentRecord(const IResourceInfoPtr& info);
  // The unread updates of one applied batch.
  void TakeUnread(const std::vector<TCollectionChange>& changes);
  // Pop-up batches nest (a feed's follows make a follow-list batch inside
  // it): only the outermost is signalled.
  void BeginPopups();
  void EndPopups();
  // Around the resources of one pushed feed: the wishes followed meanwhile
  // join the follow list and the cache together at the end.
  void BeginFeedBatch();
  void EndFeedBatch();

  TIniHelper& FIni;
  TUserInfo& FUserInfo;
  const bool FStartedByAutostart;
  std::unique_ptr<TConfig> FCfg;
  std::shared_ptr<TResourceManager> FSubscriptionsMgr;
  std::unique_ptr<TDBResources> FDBResources;
  std::shared_ptr<TExternalResourceManager> FRecommendMgr;
  std::shared_ptr<TExternalResourceManager> FWishMgr;
  std::shared_ptr<TRecentMgr> FRecentMgr;
  std::unique_ptr<TCollection> FFeedFollows;  // during a feed's batch
  TPushConnection* FPush = nullptr;
  TStartupChain* FChain = nullptr;

  bool FLogged = false;
  bool FNewAtTop = false;
  // The batch being applied comes in the follow-list order already.
  bool FBatchInOrder = false;
  const std::vector<TFollowRowPtr>* FBatchRows = nullptr;       // with the batch in order
  const std::vector<TFollowRowPtr>* FDeliveringRows = nullptr;  // while it is delivered
  // A pushed list is being merged: its updates pop up as they come.
  bool FPushing = false;
  TSeenUpdates FSeen{FIni};
  // The write waits for the disk (milliseconds, more under load): it waits
  // until the windows have taken the change and the X server's answers to
  // it (a pop-up's new size, its exposed area), and a burst writes once.
  QTimer* FSeenStoreTimer = nullptr;
  int FPopupDepth = 0;
  QHash<QString, IResourceInfoPtr> FUpdates;
  // The highest update count acted on, per followed resource.
  QHash<QString, int> FUpdatesActedOn;
  QHash<QString, IEpisodeMgrPtr> FEpMgrDic;
  // The records on the recently watched page.
  QHash<QString, IResourceInfoPtr> FRecent;
};

}  // namespace zefo
