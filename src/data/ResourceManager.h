#pragma once
// The resource lists that are not the follow list (recommendations, wishes,
// recently watched, pop-up entries): records in order of arrival with an id
// index, receivers told of every change, posters fetched for new records.

#include <QHash>
#include <QSet>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "data/PosterFetcher.h"
#include "data/ResourceInfo.h"
#include "data/T_JSON2Resources.h"
#include "data/store/Downloader.h"
#include "net/NetInterfaces.h"

namespace zefo {

enum TResourceNotification : uint8_t { rnAdded = 0, rnRemoved = 1, rnUpdated = 2 };

using TResourceChange = std::pair<IResourceInfoPtr, TResourceNotification>;

class IResourceReceiver {
 public:
  virtual ~IResourceReceiver() = default;
  virtual void OnResourceChanged(const IResourceInfoPtr& info, TResourceNotification action) = 0;
  // The changes collected between StartUpdate and FinishUpdate, in order.
  virtual void OnResourcesChanged(const std::vector<TResourceChange>& changes) = 0;
};

// Receivers are held by plain pointer and unsubscribe in their destructor.
class IResourceMgr {
 public:
  virtual ~IResourceMgr() = default;
  // A known id: the stored record takes over the content (rnUpdated);
  // otherwise the record is appended (rnAdded).
  virtual void Add(const IResourceInfoPtr& info) = 0;
  // Receivers are not told.
  virtual void Clear() = 0;
  // Reports rnRemoved even when the object was not in the list.
  virtual void Remove(const IResourceInfoPtr& info) = 0;
  // An absent id does nothing.
  virtual void Remove(const QString& id) = 0;
  virtual void Subscribe(IResourceReceiver* receiver) = 0;    // duplicates possible
  virtual void UnSubscribe(IResourceReceiver* receiver) = 0;  // first occurrence
  virtual int GetCount() const = 0;
  virtual IResourceInfoPtr GetItem(int index) const = 0;  // null outside 0..count-1
  virtual IResourceInfoPtr GetItem(const QString& id) const = 0;
  virtual bool HasItem(const QString& id) const = 0;
};
using IResourceMgrPtr = std::shared_ptr<IResourceMgr>;

// Create it with std::make_shared (or Create): a running poster download
// holds the manager through its callback until the completion has run.
class TResourceMgr : public IResourceMgr,
                     public IHandleData,
                     public IDownloadCallBack,
                     public std::enable_shared_from_this<TResourceMgr> {
 public:
  explicit TResourceMgr(IDownloaderPtr downloader = {});
  static std::shared_ptr<TResourceMgr> Create(IDownloaderPtr downloader = {});

  void Add(const IResourceInfoPtr& info) override;
  void Clear() override;
  void Remove(const IResourceInfoPtr& info) override;
  void Remove(const QString& id) override;
  void Subscribe(IResourceReceiver* receiver) override;
  void UnSubscribe(IResourceReceiver* receiver) override;
  int GetCount() const override;
  IResourceInfoPtr GetItem(int index) const override;
  IResourceInfoPtr GetItem(const QString& id) const override;
  bool HasItem(const QString& id) const override;

  void StartUpdate();
  // Tells every receiver of the collected changes, even when there are none.
  void FinishUpdate();

  // Main thread: a resource-list text. A faulty object ends the list: the
  // records before it stay and are reported, the rest is not applied.
  void HandleData(const QString& data) override;
  // The same for a list already read.
  void HandleList(const TResourceList& list);

  void OnBegin(int64_t) override {}
  void OnWork(int64_t) override {}
  void OnComplete(const IDownloadRequestPtr& Req, const QString& AContentType, QByteArray AStream) override;
  void OnFail(const IDownloadRequestPtr&) override {}

  int PendingDownloads() const { return FPosters.Pending(); }
  // The record will never have a poster file: no address, or its download
  // failed or brought no picture (reported as rnUpdated when it failed).
  bool PosterGivenUp(const QString& id) const { return FNoPoster.contains(id); }

 private:
  void Report(const IResourceInfoPtr& info, TResourceNotification action);

  std::vector<IResourceInfoPtr> FResources;
  QHash<QString, IResourceInfoPtr> FMap;
  QSet<QString> FNoPoster;
  std::vector<IResourceReceiver*> FSubscribers;
  TPosterFetcher FPosters;
  bool FUpdating = false;
  std::vector<TResourceChange> FCache;
};

}  // namespace zefo
