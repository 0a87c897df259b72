#pragma once
// The feeds of resources outside the follow list: recommendations and
// fulfilled wishes pushed by the service, and the recently watched list.
// Each keeps a resource list and hands a resource to the session once its
// poster is on disk (or once it is known that none can come).

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/ResourceManager.h"
#include "net/NetInterfaces.h"

namespace zefo {

using TResourceInfoHandler = std::function<void(const IResourceInfoPtr& info)>;

class IExternalResourceManager {
 public:
  virtual ~IExternalResourceManager() = default;
  virtual void SetOnExternalResource(TResourceInfoHandler event) = 0;
  // Raised with true before the resources of one reply or pushed text are
  // handed over, and with false after: the session takes them as one batch.
  virtual void SetOnBatch(std::function<void(bool begins)> event) = 0;
  // Empties the resource list.
  virtual void Clear() = 0;
  virtual std::shared_ptr<TResourceMgr> GetResources() const = 0;
};

class TExternalResourceManager : public IExternalResourceManager,
                                 public IHandleData,
                                 public IResourceReceiver {
 public:
  explicit TExternalResourceManager(IDownloaderPtr downloader = {});
  ~TExternalResourceManager() override;

  void SetOnExternalResource(TResourceInfoHandler event) override { FOnExternalResource = std::move(event); }
  void SetOnBatch(std::function<void(bool begins)> event) override { FOnBatch = std::move(event); }
  void Clear() override { FExtResources->Clear(); }
  std::shared_ptr<TResourceMgr> GetResources() const override { return FExtResources; }

  // A reply or pushed text: only a JSON object whose "code" is 1 changes the
  // list (its "result" array, read as a resource list).
  void HandleData(const QString& data) override;

  void OnResourceChanged(const IResourceInfoPtr& info, TResourceNotification action) override;
  // In list order.
  void OnResourcesChanged(const std::vector<TResourceChange>& changes) override;

 protected:
  // Hands the resource to handler once its poster is on disk, or once it is
  // known that none can come.
  void Deliver(const IResourceInfoPtr& info, const TResourceInfoHandler& handler) const;

  // Runs deliver between the two raises of the batch event.
  void InBatch(const std::function<void()>& deliver) const;

  std::shared_ptr<TResourceMgr> FExtResources;
  TResourceInfoHandler FOnExternalResource;
  std::function<void(bool begins)> FOnBatch;
};

// The recently watched feed. Each resource of a history reply is put on top
// of the page, so the reply is walked from its last resource to its first.
// A record that arrives on its own (a single-resource reply, a poster that
// came later) goes to the record handler instead: the page refreshes it
// where it stands, so the history keeps its order whatever order those
// replies come back in.
class TRecentMgr : public TExternalResourceManager {
 public:
  // owner: replies are read while it lives; loginName signs the requests.
  TRecentMgr(QObject* owner, std::function<QString()> loginName, IDownloaderPtr downloader = {});

  void SetOnRecord(TResourceInfoHandler event) { FOnRecord = std::move(event); }
  // The ids of the last history reply, in its order: where a resource whose
  // poster came late belongs.
  const QStringList& History() const { return FHistory; }
  void OnResourceChanged(const IResourceInfoPtr& info, TResourceNotification action) override;
  void OnResourcesChanged(const std::vector<TResourceChange>& changes) override;
  // Asks the service for one resource; its reply feeds this list.
  void LoadRes(const QString& id);
  // Asks the service for the play history; its reply feeds this list.
  void LoadPlayHistory();

 private:
  void Request(const IGetDataPtr& getter, bool single);

  QPointer<QObject> FOwner;
  std::function<QString()> FLoginName;
  TResourceInfoHandler FOnRecord;
  bool FSingle = false;  // a single-resource reply is being read
  QStringList FHistory;
};

}  // namespace zefo
