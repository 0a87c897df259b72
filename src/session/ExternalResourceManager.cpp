#include "session/ExternalResourceManager.h"

#include <QFileInfo>

#include "net/QueryThread.h"
#include "net/service/Requests.h"
#include "shell/CommonLog.h"

namespace zefo {

TExternalResourceManager::TExternalResourceManager(IDownloaderPtr downloader)
    : FExtResources(TResourceMgr::Create(std::move(downloader))) {
  FExtResources->Subscribe(this);
}

TExternalResourceManager::~TExternalResourceManager() { FExtResources->UnSubscribe(this); }

void TExternalResourceManager::HandleData(const QString& data) {
  // Read once: a feed can hold thousands of resources.
  const TResourceList list = ParseResourceList(data);
  if (list.kind == TResourceList::NotJson) {
    if (!data.isEmpty()) LogError(QStringLiteral("TExternalResourceManager.HandleData: not a JSON object"));
    return;
  }
  if (list.success) FExtResources->HandleList(list);
}

void TExternalResourceManager::Deliver(const IResourceInfoPtr& info,
                                       const TResourceInfoHandler& handler) const {
  if (!handler || !info) return;
  // A poster on its way is waited for; one that can never come does not
  // hold the resource back.
  const QString poster = info->GetPosterFile();
  if ((!poster.isEmpty() && QFileInfo::exists(poster)) || FExtResources->PosterGivenUp(info->GetResID()))
    handler(info);
}

void TExternalResourceManager::OnResourceChanged(const IResourceInfoPtr& info, TResourceNotification) {
  Deliver(info, FOnExternalResource);
}

void TExternalResourceManager::OnResourcesChanged(const std::vector<TResourceChange>& changes) {
  InBatch([&] {
    for (const TResourceChange& change : changes) Deliver(change.first, FOnExternalResource);
  });
}

void TExternalResourceManager::InBatch(const std::function<void()>& deliver) const {
  // Copied: the handlers may replace the event.
  const auto batch = FOnBatch;
  if (batch) batch(true);
  deliver();
  if (batch) batch(false);
}

TRecentMgr::TRecentMgr(QObject* owner, std::function<QString()> loginName, IDownloaderPtr downloader)
    : TExternalResourceManager(std::move(downloader)), FOwner(owner), FLoginName(std::move(loginName)) {}

void TRecentMgr::OnResourceChanged(const IResourceInfoPtr& info, TResourceNotification) {
  // Outside a batch: a poster that arrived.
  Deliver(info, FOnRecord);
}

void TRecentMgr::OnResourcesChanged(const std::vector<TResourceChange>& changes) {
  if (!FSingle) {
    FHistory.clear();
    for (const TResourceChange& change : changes)
      if (change.first) FHistory << change.first->GetResID();
  }
  InBatch([&] {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
      Deliver(it->first, FSingle ? FOnRecord : FOnExternalResource);
  });
}

void TRecentMgr::Request(const IGetDataPtr& getter, bool single) {
  if (!FOwner) return;
  // The session that owns this feed is the request's owner: the reply is
  // read only while both live.
  RunRequest(FOwner, getter, [this, single](IOnData& reply) {
    FSingle = single;
    HandleData(reply.GetData());
    FSingle = false;
  });
}

void TRecentMgr::LoadRes(const QString& id) {
  Request(std::make_shared<TGetResource>(nullptr, FLoginName(), id), true);
}

void TRecentMgr::LoadPlayHistory() {
  Request(std::make_shared<TGetPlayHistory>(nullptr, FLoginName()), false);
}

}  // namespace zefo
