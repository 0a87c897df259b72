#include "data/T_ResourceManager.h"

#include <QCoreApplication>
#include <limits>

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
  IResourceInfo* info = *it ? (*it)->AsResourceInfo() : nullptr;
  return info ? IResourceInfoPtr(*it, info) : nullptr;
}

bool TResourceManager::HasItem(const QString& id) const { return Has(id); }

void TResourceManager::AssignInOrder(const ICollection& other, const std::vector<TCollectionPair>& inOrder) {
  const bool wasHeld = FPosters.HasHeld();
  FPosters.Hold(true);
  TCollectionSubject::AssignInOrder(other, inOrder);
  FPosters.Hold(false);
  if (!FPosters.HasHeld() || wasHeld) return;  // a start is on its way already
  if (!QCoreApplication::instance()) {
    while (FPosters.StartHeld(std::numeric_limits<size_t>::max(), shared_from_this(),
                              [this](const QString& id) { return Has(id); })) {
    }
    return;
  }
  StartHeldPosters();
}

void TResourceManager::StartHeldPosters() {
  // Each turn of the loop starts this many: a fraction of a millisecond.
  constexpr size_t kPerTurn = 250;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak = weak_from_this()] {
        const std::shared_ptr<TResourceManager> self = weak.lock();
        if (!self) return;
        if (self->FPosters.StartHeld(kPerTurn, self, [&self](const QString& id) { return self->Has(id); }))
          self->StartHeldPosters();
      },
      Qt::QueuedConnection);
}

void TResourceManager::NotifyAdded(const QString& key, const IIDElementPtr& element) {
  if (IResourceInfo* info = element ? element->AsResourceInfo() : nullptr)
    FPosters.Fetch(IResourceInfoPtr(element, info), weak_from_this().lock());
  TCollectionSubject::NotifyAdded(key, element);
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
