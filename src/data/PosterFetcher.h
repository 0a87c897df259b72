#pragma once
// The poster bookkeeping a resource list shares: find a record's poster in
// the poster folder or download it, remember which download is for which
// id, and save what arrives.

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "data/ResourceInfo.h"
#include "data/store/Downloader.h"
#include "data/store/PosterStore.h"

namespace zefo {

class TPosterFetcher {
 public:
  // An empty poster address: the follow list still asks (the download
  // completes empty), the other lists do not.
  enum class TEmptyAddress { Download, Skip };

  // caller names the list in log lines; downloader: the TDownloader when empty.
  TPosterFetcher(QString caller, IDownloaderPtr downloader, TEmptyAddress emptyAddress);

  enum class TFetch { OnDisk, Downloading, None };
  // Sets the record's poster file when one is on disk (OnDisk); otherwise
  // starts its download with callback (the list) as the completion's
  // receiver (Downloading), or, when there is nothing to download, None.
  TFetch Fetch(const IResourceInfoPtr& info, const IDownloadCallBackPtr& callback);
  // A completion of a download of this fetcher whose id is still wanted:
  // its id, with the saved poster's path, or an empty path when the
  // download failed or brought no picture.
  struct TOutcome {
    QString id, path;
  };
  std::optional<TOutcome> Complete(const IDownloadRequestPtr& req, const QString& contentType,
                                   const QByteArray& body,
                                   const std::function<bool(const QString& id)>& wanted);
  // Downloads started, and those held back (below), whose completion has not
  // come.
  int Pending() const { return static_cast<int>(FDownloads.size() + FHeld.size()); }

  // While held, Fetch only notes the downloads it would start; StartHeld
  // starts them later, a few at a time, for the ids still wanted. A batch of
  // thousands of new records then costs its list only the look-ups.
  // The folder is looked at once for all the look-ups of a hold.
  void Hold(bool hold) {
    FHolding = hold;
    if (hold)
      FFolder.emplace();
    else
      FFolder.reset();
  }
  bool HasHeld() const { return !FHeld.empty(); }
  // Starts at most `most` of the held downloads, oldest first, with callback
  // as their receiver; those of ids no longer wanted are dropped. True when
  // some are left.
  bool StartHeld(size_t most, const IDownloadCallBackPtr& callback,
                 const std::function<bool(const QString& id)>& wanted);

 private:
  void Start(const QString& id, const QString& url, const IDownloadCallBackPtr& callback);

  const QString FCaller;
  const IDownloaderPtr FDownloader;
  const TEmptyAddress FEmptyAddress;
  std::map<IDownloadRequestPtr, QString> FDownloads;
  bool FHolding = false;
  std::optional<TPosterFolderView> FFolder;       // while held
  std::deque<std::pair<QString, QString>> FHeld;  // id, address
};

}  // namespace zefo
