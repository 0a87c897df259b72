#include "session/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <utility>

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
#include "session/ExternalResourceManager.h"
#include "session/FollowListOrder.h"
#include "session/LoginResult.h"
#include "session/StartupChain.h"
#include "session/UsageReporter.h"
#include "shell/CommandLine.h"
#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"

namespace zefo {
namespace {

QString UsersFolder() { return GetAppDataDir() + QStringLiteral("Users/"); }

// Marks the merges of pushed lists, so the session tells them from the
// lists it loads.
class TMarkedPushFollowList : public IPushFollowList {
 public:
  TMarkedPushFollowList(std::weak_ptr<IResourceManager> followList, bool& pushing)
      : FList(std::move(followList)), FPushing(pushing) {}
  void MergePushed(const QString& text) override {
    // Cleared however the merge ends: the dispatcher goes on after a throw.
    struct TMark {
      bool& flag;
      ~TMark() { flag = false; }
    } mark{FPushing};
    FPushing = true;
    FList.MergePushed(text);
  }

 private:
  TPushFollowList FList;
  bool& FPushing;
};

}  // namespace

TSession::TSession(TIniHelper& ini, TUserInfo& user, TDataModule2& db, const QStringList& args,
                   QObject* parent)
    : QObject(parent),
      FIni(ini),
      FUserInfo(user),
      FStartedByAutostart(IsFirstSwitch(args, QStringLiteral("-autostart"))),
      FCfg(std::make_unique<TConfig>(ini)) {
  FCfg->OnMainPanelOnTop = [this](TConfig&) { emit MainPanelOnTopChanged(); };
  FSeenStoreTimer = new QTimer(this);
  FSeenStoreTimer->setSingleShot(true);
  FSeenStoreTimer->setInterval(DelayMs(TDelay::SeenStore));
  connect(FSeenStoreTimer, &QTimer::timeout, this, [this] { FSeen.Store(); });
  // The follow list, observed here; the cache mirrors it.
  FSubscriptionsMgr = TResourceManager::Create();
  FSubscriptionsMgr->Subscribe(this);
  FDBResources = std::make_unique<TDBResources>(db, TCacheWriting::Background);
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
  targets.followList =
      std::make_shared<TMarkedPushFollowList>(std::weak_ptr<IResourceManager>(FSubscriptionsMgr), FPushing);
  FPush = new TPushConnection([this] { return LoginName(); }, std::move(targets), this);
  // The version reply opens the way for the follow list.
  FChain = new TStartupChain(FUserInfo, this);
  connect(FChain, &TStartupChain::NewVersion, this, &TSession::OnNewVersion);
  connect(FChain, &TStartupChain::VersionChecked, this, &TSession::VersionChecked);
  connect(FChain, &TStartupChain::VersionCheckFailed, this, &TSession::VersionCheckFailed);
  connect(FChain, &TStartupChain::LoadSubscriptionsDue, this, &TSession::OnLoadSubscriptionsDue);
  connect(FChain, &TStartupChain::SubscriptionsArrived, this, &TSession::OnSubscriptions);
}

TSession::~TSession() {
  FSeen.Store();  // what a change still waiting to be written told
  FSubscriptionsMgr->Unsubscribe(this);
  FPush->Close();
  // The push connection holds the feeds: nothing they hand over reaches a
  // session that is gone.
  for (const auto& feed : {FRecommendMgr, FWishMgr}) {
    feed->SetOnExternalResource(nullptr);
    feed->SetOnBatch(nullptr);
  }
}

void TSession::Start() {
  // The cached list needs no answer from the service: it shows while the
  // version check runs, however long the service takes. The service's list
  // still waits for the version reply.
  LoadCachedList();
  FChain->Start();
  // Keeps the start-up entry pointing at this executable.
  FCfg->SetRunOnStartup(FCfg->RunOnStartup());
  new TUsageReporter(
      *FCfg, [this] { return LoginName(); }, FStartedByAutostart, this);
}

QString TSession::LoginName() const { return FUserInfo.GetLoginName(); }
IResourceManagerPtr TSession::SubscriptionsMgr() const { return FSubscriptionsMgr; }

IResourceInfoPtr TSession::FindResource(const QString& id) const {
  if (IResourceInfoPtr info = FSubscriptionsMgr->GetItem(id)) return info;
  if (IResourceInfoPtr info = FRecent.value(id)) return info;
  return FRecentMgr->GetResources()->GetItem(id);
}

// Start-up chain ----------------------------------------------------------

void TSession::OnLoadSubscriptionsDue(bool first) {
  if (first) emit VersionReceived();
  LoadSubscriptions();
  if (first && !FUserInfo.Name().isEmpty()) {
    FLogged = true;
    ShowProfile(FUserInfo.ProfileName(), FUserInfo.Avatar(), QString());
  }
}

void TSession::LoadCachedList() {
  FDBResources->SetUserName(LoginName());
  FSeen.Store();  // the last user's, when a write still waits
  FSeen.Load(LoginName());
  FSubscriptionsMgr->Assign(*FDBResources);
  emit CachedListLoaded();
}

void TSession::LoadSubscriptions() {
  LoadCachedList();
  FChain->RequestSubscriptions();
}

void TSession::OnNewVersion(const TUpdateInfo& info) {
  // A text that is no version compares as nothing here: such an offer is
  // shown (and refused as invalid by the window).
  const auto compare = [](const QString& a, const QString& b) -> std::optional<int> {
    try {
      return CompareVersion(a, b);
    } catch (const EConvertError&) {
      return std::nullopt;
    }
  };
  // An empty minimum compares equal: never compulsory. An empty declined
  // version would compare equal to any, so it matches none.
  const QString declined = FCfg->DeclinedVersion();
  const bool compulsory = compare(GetProductVersion(), info.MinSupportVersion).value_or(0) < 0;
  const bool wasDeclined = !declined.isEmpty() && compare(info.Version, declined) == 0;
  if (wasDeclined && !compulsory) {
    LogMedium(QStringLiteral("TMainForm.OnLatestVersion: %1 was turned down, not offered").arg(info.Version));
    return;
  }
  emit NewVersion(info);
}

void TSession::CheckVersionNow() { FChain->CheckLatestVersionNow(); }

void TSession::DeclineVersion(const QString& version) {
  LogHigh(QStringLiteral("TMainForm: the update to %1 was turned down").arg(version.left(40)));
  if (!FCfg->SetDeclinedVersion(version))
    LogError(QStringLiteral("TMainForm: the choice could not be stored"));
}

void TSession::OnSubscriptions(const std::shared_ptr<TJSON2Resources>& list,
                               const std::shared_ptr<const TPreparedList>& prepared) {
  // A faulty list leaves the follow list (and the cache) as they are.
  if (list) {
    // The list of a first start is the service's choice, not news; later
    // lists pop up what rose since the user was last told.
    FSeen.TakeList(prepared ? prepared->unreadCounts : UnreadCounts(*list));
    if (prepared && !prepared->inUpdateOrder.empty()) {
      // Ordered on the request's thread: the batch needs no ordering here.
      FBatchInOrder = true;
      FBatchRows = &prepared->rows;
      FSubscriptionsMgr->AssignInOrder(*list, prepared->inUpdateOrder);
      FBatchInOrder = false;
      FBatchRows = nullptr;
    } else {
      FSubscriptionsMgr->Assign(*list);
    }
    FDBResources->Assign(*FSubscriptionsMgr, prepared ? &prepared->cacheRecords : nullptr);
    FSeen.Store();
  }
  if (!FPush->IpInited()) FPush->Start();
  LoadPlayHistory();
  emit SubscriptionsLoaded();
}

void TSession::StopPush() { FPush->StopPush(); }
void TSession::Close() { FPush->Close(); }

// Follow list -------------------------------------------------------------

void TSession::Update(const std::vector<TCollectionChange>& changes) {
  const auto time = [this](const QString& id) -> std::optional<QString> {
    const IResourceInfoPtr info = FSubscriptionsMgr->GetItem(id);
    return info ? std::optional<QString>(info->GetUpdateTime()) : std::nullopt;
  };
  // The removals of an ordered batch come first and change no order; a
  // batch its observers cause meanwhile is ordered as usual.
  const bool inOrder = std::exchange(FBatchInOrder, false);
  const std::vector<TFollowRowPtr>* rows = std::exchange(FBatchRows, nullptr);
  std::vector<TCollectionChange> reordered;
  if (!inOrder) reordered = OrderBatch(changes, time);
  const std::vector<TCollectionChange>& ordered = inOrder ? changes : reordered;
  // The records of a batch in order come with it, while they are current.
  std::vector<IResourceInfoPtr> records;
  if (const std::vector<IIDElementPtr>& elements = FSubscriptionsMgr->DeliveredElements();
      inOrder && elements.size() == changes.size()) {
    records.reserve(elements.size());
    for (const IIDElementPtr& element : elements) {
      IResourceInfo* info = element ? element->AsResourceInfo() : nullptr;
      records.push_back(info ? IResourceInfoPtr(element, info) : nullptr);
    }
  }
  BeginPopups();
  const std::vector<TFollowRowPtr>* outerRows = std::exchange(FDeliveringRows, inOrder ? rows : nullptr);
  emit FollowListChanged(ordered, FNewAtTop, records);
  FDeliveringRows = outerRows;
  TakeUnread(ordered);
  EndPopups();
  StoreSeenAfterPaint();
}

const std::vector<TFollowRowPtr>& TSession::PreparedRows() const {
  static const std::vector<TFollowRowPtr> kNone;
  return FDeliveringRows ? *FDeliveringRows : kNone;
}

void TSession::StoreSeenAfterPaint() {
  if (!FSeenStoreTimer->isActive()) FSeenStoreTimer->start();
}

void TSession::TakeUnread(const std::vector<TCollectionChange>& changes) {
  bool unread = false;
  for (const auto& [id, kind] : changes) {
    if (kind == cnkRemoved) {
      FUpdates.remove(id);
      FUpdatesActedOn.remove(id);
      continue;
    }
    if (kind != cnkUpdated) continue;
    const IResourceInfoPtr info = FSubscriptionsMgr->GetItem(id);
    if (!info || info->GetUpdateCount() <= 0) continue;
    FUpdates.insert(id, info);
    unread = true;
    const bool raised = FUpdatesActedOn.value(id, -1) < info->GetUpdateCount();
    if (raised) FUpdatesActedOn.insert(id, info->GetUpdateCount());
    // An update whose poster is not on disk raises no pop-up; nor does a
    // count the user was told about before (in this run or the last), unless
    // the service pushes it now.
    const QString poster = info->GetPosterFile();
    if ((FPushing || FSeen.Raised(id, info->GetUpdateCount())) && !poster.isEmpty() &&
        QFileInfo::exists(poster)) {
      FSeen.Set(id, info->GetUpdateCount());
      emit PopUp(TPopupKind::Update, info);
    }
    if (raised)
      if (const IEpisodeMgrPtr mgr = FEpMgrDic.value(id)) mgr->Update();
  }
  if (unread) emit UpdateSignChanged(true);
}

void TSession::MarkRead(const QString& id) {
  if (const IResourceInfoPtr info = FSubscriptionsMgr->GetItem(id)) {
    info->MarkAsRead();
    FSeen.Set(id, 0);
    FSeen.Store();
    RunRequest(this, std::make_shared<TMarkAsRead>(nullptr, LoginName(), id));
    emit MarkedRead(id);
  }
  FUpdates.remove(id);
  if (FUpdates.isEmpty()) {
    LogMedium(QStringLiteral("No more updates."));
    emit UpdateSignChanged(false);
  }
}

bool TSession::OpenDetails(const QString& id) {
  LogHigh(QStringLiteral("OpenDetails ") + id);
  const IResourceInfoPtr info = FindResource(id);
  if (!info) return false;
  IEpisodeMgrPtr mgr = FEpMgrDic.value(id);
  if (!mgr) {
    // The manager outlives the detail window (requests in flight hold it):
    // it asks the identity for the login name.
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
  emit DetailsOpened(info, mgr);
  return true;
}

void TSession::Follow(const IResourceInfoPtr& info) {
  if (!info) return;
  const QString id = info->GetResID();
  RunRequest(this, std::make_shared<TFollowResource>(nullptr, LoginName(), id));
  if (FFeedFollows) {
    FFeedFollows->Add(id, info);
    return;
  }
  FSubscriptionsMgr->Add(id, info);
  // Into the cache too, as a cancel takes it out: a start before the
  // service answers shows the show.
  FDBResources->Add(id, info);
}

void TSession::CancelFollow(const QString& id) {
  if (!FSubscriptionsMgr->Has(id)) return;
  RunRequest(this, std::make_shared<TCancelFollow>(nullptr, LoginName(), id));
  FSubscriptionsMgr->Remove(id);
  FDBResources->Remove(id);
  FSeen.Remove(id);
  FSeen.Store();
}

void TSession::OnLibraryFollowed(const QString& json) {
  const std::shared_ptr<TJSON2Resources> list = TJSON2Resources::FromJSON(json);
  if (!list) return;
  FNewAtTop = true;
  FSubscriptionsMgr->Merge(*list);
  FNewAtTop = false;
  FDBResources->Merge(*list);
}

void TSession::ClearUserData() {
  emit UpdateSignChanged(false);
  FSubscriptionsMgr->Clear();
  FUpdates.clear();
  FUpdatesActedOn.clear();
  // The next list loaded is another user's (or the same again); a write
  // that still waits goes first.
  FSeen.Store();
  FSeen.Forget();
  // The pushed feeds start again; the recently watched page fills again from
  // the next play history (its feed keeps its list).
  FRecommendMgr->Clear();
  FWishMgr->Clear();
  FRecent.clear();
  emit UserDataCleared();
}

// Pop-ups and feeds -------------------------------------------------------

void TSession::BeginPopups() {
  if (FPopupDepth++ == 0) emit PopupBatch(true);
}

void TSession::EndPopups() {
  if (FPopupDepth > 0 && --FPopupDepth == 0) emit PopupBatch(false);
}

void TSession::OnRecommend(const IResourceInfoPtr& info) {
  if (!FSubscriptionsMgr->Has(info->GetResID())) emit PopUp(TPopupKind::Recommend, info);
}

void TSession::OnWish(const IResourceInfoPtr& info) {
  // A fulfilled wish is followed without asking.
  if (FSubscriptionsMgr->Has(info->GetResID()) || (FFeedFollows && FFeedFollows->Has(info->GetResID())))
    return;
  Follow(info);
  emit PopUp(TPopupKind::Wish, info);
}

void TSession::BeginFeedBatch() {
  BeginPopups();
  FFeedFollows = std::make_unique<TCollection>();
}

void TSession::EndFeedBatch() {
  if (FFeedFollows) {
    const std::unique_ptr<TCollection> followed = std::move(FFeedFollows);
    if (followed->Count() > 0) {
      FSubscriptionsMgr->Merge(*followed);
      FDBResources->Merge(*followed);
    }
  }
  EndPopups();
}

// The recently watched page -------------------------------------------------

void TSession::LoadPlayHistory() { FRecentMgr->LoadPlayHistory(); }

void TSession::OnRecents(const IResourceInfoPtr& info) {
  if (!info || info->GetResID().isEmpty()) return;
  const QString id = info->GetResID();
  const bool fresh = !FRecent.contains(id);
  FRecent.insert(id, info);
  emit RecentOnTop(info);
  // A resource new to the page is asked for in full once; its reply puts
  // it on top again.
  if (fresh) FRecentMgr->LoadRes(id);
}

void TSession::OnRecentRecord(const IResourceInfoPtr& info) {
  const QString id = info->GetResID();
  if (FRecent.contains(id)) {
    FRecent.insert(id, info);
    emit RecentRefreshed(info);
  } else if (FRecentMgr->History().contains(id)) {
    // Its poster came after the history: it takes its place in the history.
    FRecent.insert(id, info);
    emit RecentInOrder(info, FRecentMgr->History());
    FRecentMgr->LoadRes(id);
  } else {
    OnRecents(info);
  }
}

// Login --------------------------------------------------------------------

void TSession::Login(const QString& json) {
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
  const QString users = UsersFolder();
  const QString login = result->bind ? result->nickname : before;
  if (!FUserInfo.StoreLogin(result->idstr, result->bind ? std::optional<QString>(login) : std::nullopt,
                            result->name, users + login)) {
    LogError(QStringLiteral("TMainForm.OnLogin: the login could not be stored in %1").arg(FIni.Folder()));
    emit LoginNotStored(FIni.Folder());
    return;
  }
  if (result->bind) {
    ClearUserData();
    StopPush();
    LoadSubscriptions();
  } else {
    // The account window shows the binding once the service has made it.
    RunRequest(this, std::make_shared<TUserBind>(nullptr, before, before, result->idstr),
               [this](IOnData&) { emit BindingsChanged(); });
  }
  QDir().mkpath(users);
  ShowProfile(result->name, users + LoginName(), result->avatarUrl);
  FLogged = true;
}

void TSession::ShowProfile(const QString& name, const QString& avatarFile, const QString& avatarUrl) {
  // Written only when they change: at start they are the stored ones, and
  // every settings write waits for the disk.
  if (FUserInfo.Avatar() != avatarFile) FUserInfo.SetAvatar(avatarFile);
  if (FUserInfo.ProfileName() != name) FUserInfo.SetProfilename(name);
  if (!avatarUrl.isEmpty()) {
    // The file is named after the login name: one that would lead out of
    // the avatar folder gets no file at all.
    if (!IsSafeFileNamePart(LoginName()) || avatarFile != UsersFolder() + LoginName()) {
      LogError(
          QStringLiteral("TMainForm.ShowProfile: no avatar for the login name %1").arg(LoginName().left(64)));
    } else {
      const QPointer<TSession> self(this);
      auto saver = std::make_shared<TSimpleDown>(avatarFile, [self](const QString& path) {
        if (self) self->OnAvatarLoaded(path);
      });
      TDownloader().StartDownload(std::make_shared<TDownloadReq>(avatarUrl), saver);
    }
  } else {
    OnAvatarLoaded(avatarFile);
  }
  emit ProfileShown();
}

void TSession::OnAvatarLoaded(const QString& file) {
  if (!QFileInfo::exists(file)) return;
  if (FUserInfo.Avatar() != file) FUserInfo.SetAvatar(file);
  emit AvatarLoaded(file);
}

void TSession::Logout() {
  StopPush();
  FUserInfo.Reset();
  ClearUserData();
  LoadSubscriptions();
  FLogged = false;
  emit LoggedOut();
}

}  // namespace zefo
