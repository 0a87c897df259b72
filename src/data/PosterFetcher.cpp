/*
 * Tracks poster downloads for a list. Fetch looks for a file first, then starts a download or,
 * while held, queues one. Start records each request against its id, and Complete matches a
 * finished request by that same object and saves the body. StartHeld releases the queued downloads
 * a few per call.
 */
#include "data/PosterFetcher.h"

#include "data/store/PosterStore.h"
#include "shell/CommonLog.h"

namespace zefo {

TPosterFetcher::TPosterFetcher(QString caller, IDownloaderPtr downloader, TEmptyAddress emptyAddress)
    : FCaller(std::move(caller)),
      FDownloader(downloader ? std::move(downloader) : std::make_shared<TDownloader>()),
      FEmptyAddress(emptyAddress) {}

TPosterFetcher::TFetch TPosterFetcher::Fetch(const IResourceInfoPtr& info,
                                             const IDownloadCallBackPtr& callback) {
  const QString id = info->GetResID();
  // While held, the folder view taken by Hold answers; otherwise FindPosterFile is asked on each
  // call.
  const QString file = FFolder ? FFolder->Find(id) : FindPosterFile(id);  // an existing file, or nothing
  if (!file.isEmpty()) {
    info->SetPosterFile(file);
    return TFetch::OnDisk;
  }
  // Cleared so the record keeps no poster file that was not found.
  info->SetPosterFile(QString());
  if (info->GetPoster().isEmpty() && FEmptyAddress == TEmptyAddress::Skip) return TFetch::None;
  if (!callback) {
    LogError(QStringLiteral("%1.Add: not shared, no poster download for %2").arg(FCaller, id.left(64)));
    return TFetch::None;
  }
  if (FHolding)
    FHeld.emplace_back(id, info->GetPoster());
  else
    Start(id, info->GetPoster(), callback);
  return TFetch::Downloading;
}

void TPosterFetcher::Start(const QString& id, const QString& url, const IDownloadCallBackPtr& callback) {
  const auto req = std::make_shared<TDownloadReq>(url);
  // Keyed by the request pointer itself, so in Complete only this very request object matches.
  FDownloads.emplace(req, id);
  FDownloader->StartDownload(req, callback);
}

bool TPosterFetcher::StartHeld(size_t most, const IDownloadCallBackPtr& callback,
                               const std::function<bool(const QString& id)>& wanted) {
  // Dropped ids count toward most as well, so one call pops at most most entries, whether it
  // starts them or not.
  for (size_t n = 0; n < most && !FHeld.empty(); ++n) {
    const auto [id, url] = std::move(FHeld.front());
    FHeld.pop_front();
    if (wanted(id)) Start(id, url, callback);
  }
  return !FHeld.empty();
}

std::optional<TPosterFetcher::TOutcome> TPosterFetcher::Complete(
    const IDownloadRequestPtr& req, const QString& contentType, const QByteArray& body,
    const std::function<bool(const QString& id)>& wanted) {
  const auto it = FDownloads.find(req);
  if (it == FDownloads.end()) return std::nullopt;
  const QString id = it->second;
  // Each request completes once; dropping its entry keeps the map small.
  FDownloads.erase(it);
  if (!wanted(id)) return std::nullopt;
  // When PosterExtension gives no extension for the content type, nothing is saved and the outcome
  // carries an empty path.
  if (PosterExtension(contentType).isEmpty()) return TOutcome{id, QString()};
  return TOutcome{id, SavePoster(FCaller, id, contentType, body)};
}

}  // namespace zefo
