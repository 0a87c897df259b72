#include "data/T_ResourceManager.h"

#include <QFileInfo>

#include "data/store/PosterStore.h"
#include "shell/CommonLog.h"

namespace zefo {

TResourceManager::TResourceManager(IDownloaderPtr downloader)
    : FDownloader(downloader ? std::move(downloader) : std::make_shared<TDownloader>()) {}

std::shared_ptr<TResourceManager> TResourceManager::Create(IDownloaderPtr downloader) {
  return std::make_shared<TResourceManager>(std::move(downloader));
}

IResourceInfoPtr TResourceManager::GetItem(const QString& id) const {
  return std::dynamic_pointer_cast<IResourceInfo>(Get(id));
}

bool TResourceManager::HasItem(const QString& id) const { return Has(id); }

void TResourceManager::Notify(const ICollection& sender, const QString& Key,
                              TCollectionKeyNotification Action) {
  if (Action == cnkAdded) {
    if (const IResourceInfoPtr info = GetItem(Key)) FetchPoster(info);
  }
  TCollectionSubject::Notify(sender, Key, Action);
}

void TResourceManager::FetchPoster(const IResourceInfoPtr& info) {
  const QString file = FindPosterFile(info->GetResID());
  info->SetPosterFile(file);
  if (!file.isEmpty() && QFileInfo::exists(file)) return;
  info->SetPosterFile(QString());
  const std::shared_ptr<TResourceManager> self = weak_from_this().lock();
  if (!self) {
    LogError(QStringLiteral("TResourceManager.Notify: not shared, no poster download for %1")
                 .arg(info->GetResID().left(64)));
    return;
  }
  // Asked even for an empty URL: the downloader starts no transfer for it
  // and completes it without a picture.
  const auto req = std::make_shared<TDownloadReq>(info->GetPoster());
  FDownloads.emplace(req, info->GetResID());
  FDownloader->StartDownload(req, self);
}

void TResourceManager::OnComplete(const IDownloadRequestPtr& Req, const QString& AContentType,
                                  QByteArray AStream) {
  const auto it = FDownloads.find(Req);
  if (it == FDownloads.end()) return;
  const QString id = it->second;
  // Each request completes once; dropping its entry keeps the map small.
  FDownloads.erase(it);
  if (PosterExtension(AContentType).isEmpty()) return;
  const IResourceInfoPtr info = GetItem(id);
  if (!info) return;
  const QString path = SavePoster(QStringLiteral("TResourceManager"), id, AContentType, AStream);
  if (path.isEmpty()) return;
  info->SetPosterFile(path);
  Notify(*this, id, cnkUpdated);
}

}  // namespace zefo
