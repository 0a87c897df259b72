#include "data/T_ResourceManager.h"

namespace zefo {

// The follow list asks even for an empty address: such a download starts no
// transfer and completes without a picture.
TResourceManager::TResourceManager(IDownloaderPtr downloader)
    : FPosters(QStringLiteral("TResourceManager"), std::move(downloader),
               TPosterFetcher::TEmptyAddress::Download) {}

std::shared_ptr<TResourceManager> TResourceManager::Create(IDownloaderPtr downloader) {
  return std::make_shared<TResourceManager>(std::move(downloader));
}

IResourceInfoPtr TResourceManager::GetItem(const QString& id) const {
  // Straight from the map, one reference taken: the window asks this for
  // every change of a batch of thousands.
  const auto it = FMap.constFind(id);
  if (it == FMap.constEnd()) return nullptr;
  auto* info = dynamic_cast<IResourceInfo*>(it->get());
  return info ? IResourceInfoPtr(*it, info) : nullptr;
}

bool TResourceManager::HasItem(const QString& id) const { return Has(id); }

void TResourceManager::Notify(const ICollection& sender, const QString& Key,
                              TCollectionKeyNotification Action) {
  if (Action == cnkAdded) {
    if (const IResourceInfoPtr info = GetItem(Key)) FPosters.Fetch(info, weak_from_this().lock());
  }
  TCollectionSubject::Notify(sender, Key, Action);
}

void TResourceManager::OnComplete(const IDownloadRequestPtr& Req, const QString& AContentType,
                                  QByteArray AStream) {
  const auto saved =
      FPosters.Complete(Req, AContentType, AStream, [this](const QString& id) { return Has(id); });
  if (!saved || saved->path.isEmpty()) return;
  GetItem(saved->id)->SetPosterFile(saved->path);
  Notify(*this, saved->id, cnkUpdated);
}

}  // namespace zefo
