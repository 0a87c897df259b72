#include "data/PosterFetcher.h"

#include "data/store/PosterStore.h"
#include "shell/CommonLog.h"

namespace zefo {

TPosterFetcher::TPosterFetcher(QString caller, IDownloaderPtr downloader, TEmptyAddress emptyAddress)
    : FCaller(std::move(caller)),
      FDownloader(downloader ? std::move(downloader) : std::make_shared<TDownloader>()),
      FEmptyAddress(emptyAddress) {}

void TPosterFetcher::Fetch(const IResourceInfoPtr& info, const IDownloadCallBackPtr& callback) {
  const QString file = FindPosterFile(info->GetResID());  // an existing file, or nothing
  if (!file.isEmpty()) {
    info->SetPosterFile(file);
    return;
  }
  info->SetPosterFile(QString());
  if (info->GetPoster().isEmpty() && FEmptyAddress == TEmptyAddress::Skip) return;
  if (!callback) {
    LogError(QStringLiteral("%1.Add: not shared, no poster download for %2")
                 .arg(FCaller, info->GetResID().left(64)));
    return;
  }
  const auto req = std::make_shared<TDownloadReq>(info->GetPoster());
  FDownloads.emplace(req, info->GetResID());
  FDownloader->StartDownload(req, callback);
}

std::optional<std::pair<QString, QString>> TPosterFetcher::Complete(
    const IDownloadRequestPtr& req, const QString& contentType, const QByteArray& body,
    const std::function<bool(const QString& id)>& wanted) {
  const auto it = FDownloads.find(req);
  if (it == FDownloads.end()) return std::nullopt;
  const QString id = it->second;
  // Each request completes once; dropping its entry keeps the map small.
  FDownloads.erase(it);
  if (PosterExtension(contentType).isEmpty() || !wanted(id)) return std::nullopt;
  const QString path = SavePoster(FCaller, id, contentType, body);
  if (path.isEmpty()) return std::nullopt;
  return std::make_pair(id, path);
}

}  // namespace zefo
