/*
 * Keeps resource records in arrival order beside an id index, and tells each subscribed receiver
 * of every addition, update and removal. HandleData parses a list text and applies it between
 * StartUpdate and FinishUpdate, so the changes made meanwhile are collected in FCache and
 * delivered as one batch. New records without a poster file are handed to the poster fetcher.
 * OnComplete then either stores the saved path or marks the id as given up, and reports an update.
 */
#include "data/ResourceManager.h"

#include <algorithm>

#include "data/Subscribers.h"
#include "data/T_JSON2Resources.h"
#include "shell/CommonLog.h"

namespace zefo {

TResourceMgr::TResourceMgr(IDownloaderPtr downloader)
    : FPosters(QStringLiteral("TResourceMgr"), std::move(downloader), TPosterFetcher::TEmptyAddress::Skip) {}

std::shared_ptr<TResourceMgr> TResourceMgr::Create(IDownloaderPtr downloader) {
  return std::make_shared<TResourceMgr>(std::move(downloader));
}

void TResourceMgr::Add(const IResourceInfoPtr& info) {
  if (!info) return;
  const QString id = info->GetResID();
  // A known id keeps its stored object: that object takes over the new content through Assign, and
  // the incoming object is not kept, so pointers that receivers already hold stay current.
  if (const IResourceInfoPtr stored = FMap.value(id)) {
    if (stored != info) stored->Assign(*info);
    Report(stored, rnUpdated);
    return;
  }
  FResources.push_back(info);
  FMap.insert(id, info);
  Report(info, rnAdded);
}

void TResourceMgr::Clear() {
  FResources.clear();
  FMap.clear();
  FNoPoster.clear();
}

void TResourceMgr::Remove(const IResourceInfoPtr& info) {
  const auto it = std::find(FResources.begin(), FResources.end(), info);
  if (it != FResources.end()) {
    FResources.erase(it);
    // The index and the given-up mark are dropped only while the index still points at this very
    // object.
    if (info && FMap.value(info->GetResID()) == info) {
      FMap.remove(info->GetResID());
      FNoPoster.remove(info->GetResID());
    }
  }
  // Sent even when nothing was found in the list, and also for a null info.
  Report(info, rnRemoved);
}

void TResourceMgr::Remove(const QString& id) {
  if (const IResourceInfoPtr info = FMap.value(id)) Remove(info);
}

void TResourceMgr::Subscribe(IResourceReceiver* receiver) {
  if (receiver) FSubscribers.push_back(receiver);
}

void TResourceMgr::UnSubscribe(IResourceReceiver* receiver) {
  const auto it = std::find(FSubscribers.begin(), FSubscribers.end(), receiver);
  if (it != FSubscribers.end()) FSubscribers.erase(it);
}

int TResourceMgr::GetCount() const { return int(FResources.size()); }

IResourceInfoPtr TResourceMgr::GetItem(int index) const {
  // With three records, both -1 and 3 give null.
  if (index < 0 || size_t(index) >= FResources.size()) return nullptr;
  return FResources[size_t(index)];
}

IResourceInfoPtr TResourceMgr::GetItem(const QString& id) const { return FMap.value(id); }

bool TResourceMgr::HasItem(const QString& id) const { return FMap.contains(id); }

void TResourceMgr::StartUpdate() {
  LogMedium(QStringLiteral("TResourceMgr.StartUpdate"));
  FUpdating = true;
}

void TResourceMgr::FinishUpdate() {
  LogMedium(QStringLiteral("TResourceMgr.FinishUpdate"));
  FUpdating = false;
  // The batch is moved out and FCache cleared before delivery, and FUpdating is already false. A
  // receiver that changes the list while being told therefore gets direct single reports instead
  // of landing in this batch.
  const std::vector<TResourceChange> changes = std::move(FCache);
  FCache.clear();
  ForEachSubscriber(FSubscribers, [&changes](IResourceReceiver* r) { r->OnResourcesChanged(changes); });
}

void TResourceMgr::HandleData(const QString& data) {
  LogMedium(QStringLiteral("TResourceMgr.HandleData =>"));
  LogLow(data);
  HandleList(ParseResourceList(data));
}

void TResourceMgr::HandleList(const TResourceList& list) {
  if (list.kind == TResourceList::NotJson || list.kind == TResourceList::NoList) return;
  StartUpdate();
  for (const IResourceInfoPtr& info : list.records) Add(info);
  // The records before a faulty object stay; their reports still go out
  // below so the receivers match the list.
  if (list.kind == TResourceList::Faulty) LogError(QStringLiteral("TResourceMgr.HandleData: ") + list.error);
  FinishUpdate();
}

void TResourceMgr::Report(const IResourceInfoPtr& info, TResourceNotification action) {
  // Only additions without a poster file ask the fetcher, and a fetch result of None marks the id
  // given up at once. weak_from_this().lock() is null when the manager is not owned by a
  // shared_ptr.
  if (action == rnAdded && info && info->GetPosterFile().isEmpty() &&
      FPosters.Fetch(info, weak_from_this().lock()) == TPosterFetcher::TFetch::None)
    FNoPoster.insert(info->GetResID());
  if (FUpdating) {
    FCache.emplace_back(info, action);
    return;
  }
  ForEachSubscriber(FSubscribers, [&](IResourceReceiver* r) { r->OnResourceChanged(info, action); });
}

void TResourceMgr::OnComplete(const IDownloadRequestPtr& Req, const QString& AContentType,
                              QByteArray AStream) {
  // HasItem lets the fetcher drop a download whose record has been removed meanwhile; a null
  // result leaves nothing to apply.
  const auto saved =
      FPosters.Complete(Req, AContentType, AStream, [this](const QString& id) { return HasItem(id); });
  if (!saved) return;
  const IResourceInfoPtr info = GetItem(saved->id);
  // An empty path means the download brought no picture, so the record is marked as never getting
  // one, and the update is still reported.
  if (saved->path.isEmpty())
    FNoPoster.insert(saved->id);
  else
    info->SetPosterFile(saved->path);
  Report(info, rnUpdated);
}

}  // namespace zefo
