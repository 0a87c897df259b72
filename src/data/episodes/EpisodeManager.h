#pragma once
// The episode manager of one resource: gathers every episode on every video
// site that carries it (all-episodes list, detail reply, then the other
// sites one at a time) and tells its listeners how far it has got.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "net/NetInterfaces.h"

class QJsonArray;
#include "data/ResourceInfo.h"

namespace zefo {

enum TEpMgrState : uint8_t {
  esFailed = 0,       // a request failed while the first replies were awaited
  esCreated = 1,      // created, or asked to start again; no request running
  esInitialized = 2,  // the all-episodes and detail requests are running
  esEpReady = 3,      // the first detail reply is in; other sites may follow
  esAllEpReady = 4,   // every queued site has answered
};

class IEpisodeMgr;

class IEpListener {
 public:
  virtual ~IEpListener() = default;
  virtual void OnEpMgrChanged(IEpisodeMgr& mgr) = 0;
};

// Listeners are held by plain pointer: a listener (a window) unsubscribes
// in its destructor, so the manager never keeps it alive.
class IEpisodeMgr {
 public:
  virtual ~IEpisodeMgr() = default;
  virtual void Add(const IItemInfoPtr& item) = 0;
  virtual void Remove(const IItemInfoPtr& item) = 0;
  virtual void Subscribe(IEpListener* listener) = 0;
  virtual void Unsubscribe(IEpListener* listener) = 0;
  virtual int GetEpCount() const = 0;
  virtual QString GetEpByIdx(int index) const = 0;
  virtual int FindEp(const QString& key) const = 0;
  virtual IItemInfoPtr GetEp(const QString& key, const QString& site) const = 0;
  virtual QString GetEPTitle(const QString& key) const = 0;
  virtual int GetEpSitesCount(const QString& key) const = 0;
  virtual ISiteInfoPtr GetEpSite(const QString& key, int index) const = 0;
  virtual void SetEpPlayed(const QString& key) = 0;
  virtual bool GetEpPlayed(const QString& key) const = 0;
  virtual bool HasEpisode(const QString& key) const = 0;
  virtual void InitData() = 0;
  virtual QString GetLastPlaySite() const = 0;
  virtual void QueryEpSite(const QString& key) = 0;
  virtual void Update() = 0;
  virtual TEpMgrState GetState() const = 0;
  virtual void HandleAllEp(const QString& text) = 0;
};
using IEpisodeMgrPtr = std::shared_ptr<IEpisodeMgr>;

// Sorts the episode list: the order of episode keys.
struct TCompareEP {
  static int Compare(const QString& Left, const QString& Right) { return CompareEpisodeKeys(Left, Right); }
  bool operator()(const QString& Left, const QString& Right) const { return Compare(Left, Right) < 0; }
};

// 0 to 100: favours titles of some length that are more than digits.
int TitleScore(const QString& title);

class TEpisodeMgr : public IEpisodeMgr, public IHandleData, public std::enable_shared_from_this<TEpisodeMgr> {
 public:
  // What the per-site requests ask for.
  static constexpr const char* kFromEp = "0";
  static constexpr int kSiteCount = 2000;
  static constexpr bool kLater = true;

  // The login name the requests are made in; asked for at each request.
  using TLoginName = std::function<QString()>;

  // The manager is shared: its requests hold it until they are answered.
  static std::shared_ptr<TEpisodeMgr> Create(IResourceInfoPtr res, TLoginName loginName);
  ~TEpisodeMgr() override;

  void Add(const IItemInfoPtr& item) override;
  void Remove(const IItemInfoPtr&) override {}
  void Subscribe(IEpListener* listener) override;
  void Unsubscribe(IEpListener* listener) override;
  int GetEpCount() const override;
  QString GetEpByIdx(int index) const override;
  int FindEp(const QString& key) const override;
  IItemInfoPtr GetEp(const QString& key, const QString& site) const override;
  QString GetEPTitle(const QString& key) const override;
  int GetEpSitesCount(const QString& key) const override;
  ISiteInfoPtr GetEpSite(const QString& key, int index) const override;
  void SetEpPlayed(const QString& key) override;
  bool GetEpPlayed(const QString& key) const override;
  bool HasEpisode(const QString& key) const override;
  void InitData() override;
  QString GetLastPlaySite() const override { return FLastPlaySite; }
  void QueryEpSite(const QString&) override {}
  void Update() override;
  TEpMgrState GetState() const override { return FState; }
  void HandleAllEp(const QString& text) override;

  // The detail and per-site replies.
  void HandleData(const QString& data) override;
  // The all-episodes reply.
  void OnAllEp(IOnData& data);
  // A request failed.
  void OnQueryFail();

  IResourceInfoPtr GetResInfo() const { return FResInfo; }
  // Sites still to be asked for, next first.
  QStringList QueuedSites() const;

 private:
  TEpisodeMgr(IResourceInfoPtr res, TLoginName loginName);

  void SetState(TEpMgrState state);
  void NotifyListeners();
  void SortIfChanged() const;
  void AppendKey(const QString& key);
  // Reads the reply into the manager; false with `error` set when it is
  // malformed (what was read before the fault stays).
  // unreadable: empty or not JSON at all.
  bool ReadDetail(const QString& text, QString& error, bool& unreadable);
  void ReadProgress(const QJsonArray& progress, QString& error);
  void AdvanceState();
  void RequestSite(const ISiteInfoPtr& site);
  void RunRequest(const IGetDataPtr& getter, const IHandleDataPtr& handler);
  TNotifyEvent FailHandler();

  IResourceInfoPtr FResInfo;
  TLoginName FLoginName;
  std::vector<IEpListener*> FListeners;
  QHash<QString, ISiteInfoPtr> FSites;
  std::deque<ISiteInfoPtr> FSiteQueue;
  QHash<QString, std::vector<IItemInfoPtr>> FEPDicList;
  // Sorted lazily: the detail window asks for keys by index many times.
  mutable QStringList FEPList;
  mutable bool FEPListChanged = false;
  QSet<QString> FEPKeys;  // the keys of FEPList, for the "already there" test
  TEpMgrState FState = esCreated;
  QString FLastPlaySite;
};

}  // namespace zefo
