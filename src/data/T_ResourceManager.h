#pragma once
// The follow list: an observable collection of resource records that finds
// or downloads a poster for every record that enters it.

#include <memory>

#include "data/PosterFetcher.h"
#include "data/T_CollectionSubject.h"
#include "data/store/Downloader.h"

namespace zefo {

// Create it with std::make_shared (or Create): a running download holds the
// manager through its callback until the completion has run. A holder of the
// IResourceManager reaches Subscribe through dynamic_cast<ISubject*>.
class TResourceManager : public TCollectionSubject,
                         public IResourceManager,
                         public IDownloadCallBack,
                         public std::enable_shared_from_this<TResourceManager> {
 public:
  // downloader: the TDownloader when empty (tests pass their own).
  explicit TResourceManager(IDownloaderPtr downloader = {});
  static std::shared_ptr<TResourceManager> Create(IDownloaderPtr downloader = {});

  IResourceInfoPtr GetItem(const QString& id) const override;
  bool HasItem(const QString& id) const override;

  // The follow-list reply's batch. The posters it looks for are found on
  // disk at once; the downloads of the others start after the batch, a few
  // at a time between the events of the thread's loop, so the list is
  // applied and shown first.
  void AssignInOrder(const ICollection& other, const std::vector<TCollectionPair>& inOrder);

  void OnBegin(int64_t) override {}
  void OnWork(int64_t) override {}
  // Saves a jpg/png/bmp/jpeg poster as the poster folder + id + "." + the
  // subtype (case kept) when the id is still here, then notifies cnkUpdated.
  void OnComplete(const IDownloadRequestPtr& Req, const QString& AContentType, QByteArray AStream) override;
  void OnFail(const IDownloadRequestPtr&) override {}

  // Poster downloads whose completion has not arrived yet.
  int PendingDownloads() const { return FPosters.Pending(); }

 protected:
  // A record that enters looks for its poster first.
  void NotifyAdded(const QString& key, const IIDElementPtr& element) override;

 private:
  void StartHeldPosters();

  TPosterFetcher FPosters;
};

}  // namespace zefo
