/*
 * Checks how TResourceManager, a collection built over a downloader, supplies each record's local
 * poster file. Adding a record first looks for its poster in the poster folder; failing that, it
 * starts a download with the manager as callback. OnComplete then saves the image and tells
 * observers with an update. TRecordingDownloader only records the requests started. TRecorder
 * notes, for each change, the poster path the manager held at that moment, so tests can tell
 * whether a notification came before or after a poster was found.
 */
#include <QCoreApplication>

#include "DataTestSupport.h"
#include "data/T_ResourceManager.h"

namespace zefo {
namespace {

using test::TDataTest;
using test::TRecordingDownloader;

// The poster URL is derived from the id unless one is given, so each started download can be
// matched to its record.
std::shared_ptr<TResourceInfo> Record(const QString& id, const QString& poster = {}) {
  auto info = std::make_shared<TResourceInfo>();
  info->FdwResID = id;
  info->FstrPoster = poster.isEmpty() ? "http://127.0.0.1:1/poster/" + id + ".png" : poster;
  return info;
}

class TRecorder : public IObserver {
 public:
  explicit TRecorder(const IResourceManager& mgr) : FMgr(mgr) {}
  // Looks each changed id up in the manager during the notification itself; ids with no item
  // there, such as removed ones, add nothing to posterWhenTold.
  void Update(const std::vector<TCollectionChange>& changes) override {
    calls.push_back(changes);
    for (const auto& change : changes)
      if (const auto info = FMgr.GetItem(change.first)) posterWhenTold << info->GetPosterFile();
  }
  std::vector<std::vector<TCollectionChange>> calls;
  QStringList posterWhenTold;

 private:
  const IResourceManager& FMgr;
};

class ResourceManager : public TDataTest {
 protected:
  // Create receives the shared downloader, and the manager registers itself with it as a weak
  // callback for each request.
  std::shared_ptr<TRecordingDownloader> downloader = std::make_shared<TRecordingDownloader>();
  std::shared_ptr<TResourceManager> mgr = TResourceManager::Create(downloader);
};

// A file named after the id in the poster folder is used as it is: GetPosterFile returns that path
// and no download starts.
TEST_F(ResourceManager, PosterOnDiskIsTakenWithoutDownload) {
  test::WriteFile(GetPosterDir() + "7.png", "png");
  const auto info = Record("7");
  mgr->Add("7", info);
  EXPECT_EQ(info->GetPosterFile(), GetPosterDir() + "7.png");
  EXPECT_TRUE(downloader->started.empty());
  EXPECT_EQ(mgr->GetItem("7"), info);
  EXPECT_TRUE(mgr->HasItem("7"));
  EXPECT_EQ(mgr->GetItem("absent"), nullptr);
}

// A stale FstrLocalPic is cleared when its file is absent, and the URL goes to the downloader
// untrimmed, spaces included; the pending count rises to 1.
TEST_F(ResourceManager, MissingPosterIsDownloadedAndStalePathCleared) {
  const auto info = Record("8", "  http://example.invalid/8.png ");
  info->FstrLocalPic = "/nowhere/8.png";  // known from the cache, gone from disk
  TRecorder recorder(*mgr);
  mgr->Subscribe(&recorder);
  mgr->Add("8", info);
  EXPECT_TRUE(info->GetPosterFile().isEmpty());
  ASSERT_EQ(downloader->started.size(), 1u);
  EXPECT_EQ(downloader->started[0].first->GetURL(), "  http://example.invalid/8.png ");
  EXPECT_EQ(downloader->started[0].second.lock().get(), static_cast<IDownloadCallBack*>(mgr.get()));
  EXPECT_EQ(mgr->PendingDownloads(), 1);
  // The observer hears of the addition after the poster look-up.
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0], (std::vector<TCollectionChange>{{"8", cnkAdded}}));
}

// An empty URL still starts a request; completing it with no content type and no data leaves the
// record without a poster and writes no file.
TEST_F(ResourceManager, EmptyPosterUrlStillStartsADownloadThatSavesNothing) {
  const auto info = Record("9");
  info->FstrPoster.clear();
  mgr->Add("9", info);
  ASSERT_EQ(downloader->started.size(), 1u);
  mgr->OnComplete(downloader->started[0].first, QString(), QByteArray());
  EXPECT_TRUE(info->GetPosterFile().isEmpty());
  EXPECT_TRUE(test::PosterFolderEntries().isEmpty());
}

struct CompleteCase {
  const char* contentType;
  const char* savedAs;  // "" when nothing is saved
};

// Only image/png, jpeg, jpg and bmp are saved, matched regardless of case, and the subtype as
// received becomes the extension, so image/PNG gives 11.PNG. Any other type, a missing slash or no
// type at all saves nothing and sends no update.
TEST_F(ResourceManager, CompletionSavesImageSubtypesWithTheirCase) {
  const CompleteCase cases[] = {
      {"image/PNG", "11.PNG"}, {"image/jpeg", "11.jpeg"}, {"image/jpg", "11.jpg"}, {"image/bmp", "11.bmp"},
      {"image/gif", ""},       {"text/html", ""},         {"imagepng", ""},        {"", ""},
  };
  for (const auto& c : cases) {
    // SetUp runs again for each case, so the folder check sees only the file written by this case.
    SetUp();
    auto dl = std::make_shared<TRecordingDownloader>();
    auto manager = TResourceManager::Create(dl);
    TRecorder recorder(*manager);
    manager->Subscribe(&recorder);
    const auto info = Record("11");
    manager->Add("11", info);
    ASSERT_EQ(dl->started.size(), 1u);
    manager->OnComplete(dl->started[0].first, c.contentType, "picture");
    const bool saved = QString(c.savedAs).size() > 0;
    EXPECT_EQ(test::PosterFolderEntries(), saved ? QStringList{c.savedAs} : QStringList()) << c.contentType;
    if (!saved) {
      EXPECT_TRUE(info->GetPosterFile().isEmpty());
      EXPECT_EQ(recorder.calls.size(), 1u);
      continue;
    }
    EXPECT_EQ(info->GetPosterFile(), GetPosterDir() + c.savedAs);
    EXPECT_EQ(test::ReadFile(info->GetPosterFile()), "picture");
    ASSERT_EQ(recorder.calls.size(), 2u) << c.contentType;
    EXPECT_EQ(recorder.calls[1], (std::vector<TCollectionChange>{{"11", cnkUpdated}}));
    EXPECT_EQ(recorder.posterWhenTold.last(), info->GetPosterFile());  // told after the save
    EXPECT_EQ(manager->PendingDownloads(), 0);
    manager->Unsubscribe(&recorder);
  }
}

// A download that completes for an id no longer in the manager saves nothing.
TEST_F(ResourceManager, PosterOfARecordThatLeftIsDropped) {
  mgr->Add("12", Record("12"));
  ASSERT_EQ(downloader->started.size(), 1u);
  mgr->Remove("12");
  mgr->OnComplete(downloader->started[0].first, "image/png", "picture");
  EXPECT_TRUE(test::PosterFolderEntries().isEmpty());
}

// An id containing path parts saves no file anywhere: neither in the poster folder nor at the
// places the id's relative path would reach.
TEST_F(ResourceManager, UnsafeIdSavesNothingOutsideThePosterFolder) {
  const auto info = Record("../../escape");
  mgr->Add(info->FdwResID, info);
  ASSERT_EQ(downloader->started.size(), 1u);
  mgr->OnComplete(downloader->started[0].first, "image/png", "picture");
  EXPECT_TRUE(info->GetPosterFile().isEmpty());
  EXPECT_TRUE(test::PosterFolderEntries().isEmpty());
  EXPECT_FALSE(QFile::exists(GetAppDataDir() + "escape.png"));
  EXPECT_FALSE(QFile::exists(GetPosterDir() + "../../escape.png"));
}

// Assign keeps the poster already found for an existing id and starts a download only for the new
// one, with all the changes reported in one batch.
TEST_F(ResourceManager, AssignFromServiceKeepsKnownPosterAndBatchesChanges) {
  test::WriteFile(GetPosterDir() + "1.jpg", "jpg");
  mgr->Add("1", Record("1"));
  TRecorder recorder(*mgr);
  mgr->Subscribe(&recorder);
  TCollection reply;
  reply.Add("1", Record("1"));
  reply.Add("2", Record("2"));
  mgr->Assign(reply);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(mgr->GetItem("1")->GetPosterFile(), GetPosterDir() + "1.jpg");
  EXPECT_EQ(downloader->started.size(), 1u);  // only the new record's poster
}

// A reply's batch takes the posters on disk at once and starts the other
// downloads afterwards, a few per turn of the loop, for the records still
// followed.
TEST_F(ResourceManager, AReplysPosterDownloadsStartAfterItsBatch) {
  test::WriteFile(GetPosterDir() + "r0.png", "png");
  TRecorder recorder(*mgr);
  mgr->Subscribe(&recorder);
  TCollection reply;
  for (int i = 0; i < 600; ++i) reply.Add(QStringLiteral("r%1").arg(i), Record(QStringLiteral("r%1").arg(i)));
  mgr->AssignInOrder(reply, reply.toArray());
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.posterWhenTold.count(GetPosterDir() + "r0.png"), 1) << "found on disk before the batch";
  EXPECT_TRUE(downloader->started.empty());
  EXPECT_EQ(mgr->PendingDownloads(), 599);
  mgr->Remove(QStringLiteral("r7"));
  QCoreApplication::processEvents();  // one turn: some, not all
  EXPECT_GT(downloader->started.size(), 0u);
  EXPECT_LT(downloader->started.size(), 598u);
  for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
  ASSERT_EQ(downloader->started.size(), 598u) << "each record's but the one that left";
  QStringList urls;
  for (const auto& started : downloader->started) urls << started.first->GetURL();
  EXPECT_FALSE(urls.contains("http://127.0.0.1:1/poster/r7.png"));
  EXPECT_FALSE(urls.contains("http://127.0.0.1:1/poster/r0.png"));
  EXPECT_EQ(mgr->PendingDownloads(), 598);
}

// Built directly rather than through Create, so not owned by a shared_ptr, the manager still
// stores the record but starts no download for it.
TEST_F(ResourceManager, ManagerNotOwnedBySharedPointerStartsNoDownload) {
  TResourceManager local(downloader);
  local.Add("5", Record("5"));
  EXPECT_TRUE(downloader->started.empty());
  EXPECT_EQ(local.Count(), 1);
}

}  // namespace
}  // namespace zefo
