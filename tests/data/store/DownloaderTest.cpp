// Downloads and the follow list against the reference service over real
// HTTP on loopback, into a temporary data folder.

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>

#include "DataTestSupport.h"
#include "RefService.h"
#include "data/ResourceManager.h"
#include "data/T_JSON2Resources.h"
#include "data/T_ResourceManager.h"
#include "data/store/Downloader.h"
#include "net/Executable.h"
#include "net/QueryThread.h"
#include "net/WorkerRegistry.h"
#include "net/service/Requests.h"

namespace zefo {
namespace {

using test::WaitFor;

// Remembers what reached it and on which thread.
class TRecordingCallBack : public IDownloadCallBack {
 public:
  // Records the announced size. allOnMain only ever falls from true, so one call off the main
  // thread is enough to fail the check.
  void OnBegin(int64_t max) override {
    begins.push_back(max);
    allOnMain = allOnMain && IsMainThread();
  }
  void OnWork(int64_t count) override {
    works.push_back(count);
    allOnMain = allOnMain && IsMainThread();
  }
  // The body arrives by value and is moved in. req and contentType keep the last completion's
  // values, while completions counts every completion.
  void OnComplete(const IDownloadRequestPtr& Req, const QString& AContentType, QByteArray AStream) override {
    allOnMain = allOnMain && IsMainThread();
    req = Req;
    contentType = AContentType;
    body = std::move(AStream);
    ++completions;
  }
  // Failures are only counted; their thread is not checked.
  void OnFail(const IDownloadRequestPtr&) override { ++fails; }

  std::vector<int64_t> begins, works;
  IDownloadRequestPtr req;
  QString contentType;
  QByteArray body;
  int completions = 0, fails = 0;
  bool allOnMain = true;
};

class Downloads : public test::TDataTest {
 protected:
  // One reference service serves the whole suite; it starts before the first test and stops after
  // the last.
  static void SetUpTestSuite() { service = std::make_unique<test::RefService>(); }
  static void TearDownTestSuite() { service.reset(); }
  void SetUp() override {
    TDataTest::SetUp();
    ASSERT_TRUE(service && service->Ok()) << "reference service did not start";
    // Each test exports the service's settings to the environment and resets the service, so
    // failures injected by one test do not carry into the next.
    service->ExportEnvironment();
    ASSERT_TRUE(service->Reset());
  }
  void TearDown() override {
    // No download may outlive its test.
    EXPECT_TRUE(WaitFor([] { return TDownloadQueue::Instance().PendingCount() == 0; }));
    TDataTest::TearDown();
  }
  static QString Url(const QString& path) { return service->HttpUrl() + path; }

  // Starts one download with a fresh recorder and waits for its first completion. On a timeout the
  // expectation fails, but the recorder is still returned for the remaining checks.
  std::shared_ptr<TRecordingCallBack> Download(const QString& url) {
    auto callback = std::make_shared<TRecordingCallBack>();
    TDownloader().StartDownload(std::make_shared<TDownloadReq>(url), callback);
    EXPECT_TRUE(WaitFor([&] { return callback->completions > 0; })) << url.toStdString();
    return callback;
  }

  static std::unique_ptr<test::RefService> service;
};
std::unique_ptr<test::RefService> Downloads::service;

struct PosterCase {
  const char* name;
  const char* path;
  const char* contentType;  // "" after a failed transfer
  bool picture;             // the body decodes as a picture
};

TEST_F(Downloads, EachDownloadCompletesOnTheMainThread) {
  // The 404 case also ends in OnComplete rather than OnFail, exactly once, with an empty content
  // type.
  const PosterCase cases[] = {
      {"PNG", "/poster/10001.png", "image/png", true},
      {"JPEG", "/poster/10002.jpg", "image/jpeg", true},
      {"GIF", "/poster/10009.gif", "image/gif", true},
      {"404", "/poster/10010.png", "", false},
  };
  for (const auto& c : cases) {
    const auto callback = Download(Url(c.path));
    EXPECT_EQ(callback->completions, 1) << c.name;
    EXPECT_EQ(callback->fails, 0) << c.name;
    EXPECT_TRUE(callback->allOnMain) << c.name;
    EXPECT_EQ(callback->req->GetURL(), Url(c.path)) << c.name;
    EXPECT_EQ(callback->contentType, QString(c.contentType)) << c.name;
    EXPECT_EQ(!QImage::fromData(callback->body).isNull(), c.picture) << c.name;
    if (c.picture) {
      // A picture announces its full length once through OnBegin, and the last OnWork equals that
      // length, so progress counts the bytes received so far.
      EXPECT_EQ(callback->begins, std::vector<int64_t>{callback->body.size()}) << c.name;
      EXPECT_FALSE(callback->works.empty()) << c.name;
      EXPECT_EQ(callback->works.back(), callback->body.size()) << c.name;
    } else {
      EXPECT_TRUE(callback->body.isEmpty()) << c.name;  // an error page is never handed on
    }
  }
}

TEST_F(Downloads, UrlIsTrimmedOfBlanksAndControls) {
  // The leading blanks and the trailing CR LF are stripped before the request; TrimDownloadUrl
  // also strips control characters at either end.
  const auto callback = Download(" \t" + Url("/poster/10001.png") + " \r\n");
  EXPECT_EQ(callback->contentType, "image/png");
  EXPECT_FALSE(QImage::fromData(callback->body).isNull());
  EXPECT_EQ(TrimDownloadUrl("\x01 http://h/x \x7f"), "http://h/x");
}

TEST_F(Downloads, UnreachableHostStillCompletes) {
  QTcpServer probe;  // a port nobody listens on any more
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  // Closing the probe frees the port, so the connection is refused. The download still completes
  // once with no type and no body, and so does one with no address at all.
  probe.close();
  const auto callback = Download(QString("http://127.0.0.1:%1/poster/1.png").arg(port));
  EXPECT_EQ(callback->completions, 1);
  EXPECT_TRUE(callback->contentType.isEmpty());
  EXPECT_TRUE(callback->body.isEmpty());
  const auto empty = Download(QString());
  EXPECT_EQ(empty->completions, 1);
  EXPECT_TRUE(empty->body.isEmpty());
}

// Hundreds of slow posters must not mean hundreds of threads, sockets and
// bodies: a few workers take them in turn.
TEST_F(Downloads, AFewWorkersTakeManyDownloadsInTurn) {
  // Posters are held back for 30 s, so each transfer that starts stays in flight for the rest of
  // the test.
  ASSERT_TRUE(service->InjectFailure("/poster/*", test::Delayed(30000)));
  // The queue is one per process and shared by all tests, so starts are measured from this
  // snapshot.
  const int started = TDownloadQueue::Instance().StartedCount();
  std::vector<std::shared_ptr<TRecordingCallBack>> callbacks;
  for (int i = 0; i < 40; ++i) {
    callbacks.push_back(std::make_shared<TRecordingCallBack>());
    TDownloader().StartDownload(
        std::make_shared<TDownloadReq>(Url(i % 2 ? "/poster/10001.png" : "/poster/10002.jpg")),
        callbacks.back());
  }
  // Forty requests fill exactly kWorkers running slots; the rest wait.
  ASSERT_TRUE(
      WaitFor([] { return TDownloadQueue::Instance().RunningCount() == TDownloadQueue::kWorkers; }, 3000))
      << TDownloadQueue::Instance().RunningCount() << " " << TDownloadQueue::Instance().PendingCount() << " "
      << callbacks[0]->completions;
  // For about ten rounds of event processing, the running count stays at the worker count and the
  // service never sees more transfers in flight.
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(TDownloadQueue::Instance().RunningCount(), TDownloadQueue::kWorkers);
    EXPECT_LE(service->Control("GET", "/health").toObject().value("inFlight").toInt(),
              TDownloadQueue::kWorkers);
  }
  // Only kWorkers transfers were started for 40 requests. PendingCount counts all 40, the running
  // ones included.
  EXPECT_EQ(TDownloadQueue::Instance().StartedCount() - started, TDownloadQueue::kWorkers);
  EXPECT_EQ(TDownloadQueue::Instance().PendingCount(), 40);
  // The service answers again: the held transfers fail, the rest arrive.
  // Each of the four must be held by the service by then (a busy machine may
  // still be connecting one), or it would arrive after the reset.
  ASSERT_TRUE(WaitFor([&] {
    return service->Control("GET", "/health").toObject().value("inFlight").toInt() ==
           TDownloadQueue::kWorkers;
  }));
  ASSERT_TRUE(service->Reset());
  ASSERT_TRUE(WaitFor([] { return TDownloadQueue::Instance().PendingCount() == 0; }));
  int pictures = 0;
  for (const auto& callback : callbacks) {
    EXPECT_EQ(callback->completions, 1);
    pictures += !QImage::fromData(callback->body).isNull();
  }
  // Every request completes once. The kWorkers held ones come without a picture and the other 40 −
  // kWorkers with one, which is four held and 36 pictures.
  EXPECT_EQ(pictures, 40 - TDownloadQueue::kWorkers);
}

TEST_F(Downloads, EmptyAddressesStartNoTransfer) {
  const int started = TDownloadQueue::Instance().StartedCount();
  std::vector<std::shared_ptr<TRecordingCallBack>> callbacks;
  // Blank or whitespace-only addresses start no worker, so StartedCount stays put. Each still
  // completes later on the main thread with an empty content type.
  for (const char* url : {"", " ", "\t\r\n"}) {
    callbacks.push_back(std::make_shared<TRecordingCallBack>());
    TDownloader().StartDownload(std::make_shared<TDownloadReq>(url), callbacks.back());
    EXPECT_EQ(callbacks.back()->completions, 0) << "completes later, never within the call";
  }
  ASSERT_TRUE(WaitFor([] { return TDownloadQueue::Instance().PendingCount() == 0; }));
  for (const auto& callback : callbacks) {
    EXPECT_EQ(callback->completions, 1);
    EXPECT_TRUE(callback->allOnMain);
    EXPECT_TRUE(callback->contentType.isEmpty());
  }
  EXPECT_EQ(TDownloadQueue::Instance().StartedCount(), started);
}

TEST_F(Downloads, ShutdownDropsQueuedAndAbortsRunningDownloads) {
  // Stalled posters keep every worker busy, so the shutdown has to abort them rather than wait for
  // them.
  ASSERT_TRUE(service->InjectFailure("/poster/*", test::Stalled(30000)));
  auto callback = std::make_shared<TRecordingCallBack>();
  for (int i = 0; i < 20; ++i)
    TDownloader().StartDownload(std::make_shared<TDownloadReq>(Url("/poster/10001.png")), callback);
  ASSERT_TRUE(WaitFor([] { return TDownloadQueue::Instance().RunningCount() == TDownloadQueue::kWorkers; }));
  QElapsedTimer clock;
  clock.start();
  // ShutdownAll reports success well inside 3 s even though each transfer would stall for 30 s,
  // and it leaves the queue empty.
  EXPECT_TRUE(TWorkerRegistry::ShutdownAll(5000));
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_EQ(TDownloadQueue::Instance().PendingCount(), 0);
  // After the shutdown a new request is not queued, and the shared recorder never completes, not
  // even for the aborted transfers.
  TDownloader().StartDownload(std::make_shared<TDownloadReq>(Url("/poster/10001.png")), callback);
  EXPECT_EQ(TDownloadQueue::Instance().PendingCount(), 0) << "nothing starts once shut down";
  QCoreApplication::processEvents();
  EXPECT_EQ(callback->completions, 0);
  // Clears the shut-down state, since the queue and the registry are shared with the tests that
  // follow.
  TWorkerRegistry::ResetShutdownForTesting();
}

// A client following 20,000 shows whose posters never come, under a low
// open-file limit: it starts, and it quits at once and cleanly.
TEST_F(Downloads, ThousandsOfStalledPostersNeitherExhaustFilesNorHoldUpTheQuit) {
  ASSERT_TRUE(service->InjectFailure("/poster/*", test::Stalled(30000)));
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The shell lowers the open-file limit to 256, then exec replaces the shell with the child. $0
  // carries the child's path, and the child receives 20000 resources and a quit after 1500 ms.
  child.start("/bin/sh",
              {"-c", "ulimit -n 256 && exec \"$0\" 20000 1500", test::BinDir() + "/download_quit_child"});
  ASSERT_TRUE(child.waitForStarted(10000));
  // Posters stall for 30 s, so finishing within 30 s shows that the quit does not wait for them.
  ASSERT_TRUE(child.waitForFinished(30000)) << "the child hangs";
  const QByteArray out = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.constData();
  EXPECT_EQ(child.exitCode(), 0) << out.constData();
  EXPECT_TRUE(out.contains("FOLLOWED 20000")) << out.constData();
  // At the quit, the child prints its running count and the outcome of ShutdownAll: four running,
  // the worker count, and all workers ended.
  EXPECT_TRUE(out.contains("RUNNING 4")) << out.constData();
  EXPECT_TRUE(out.contains("WORKERS ENDED")) << out.constData();
}

// Takes a streamed download's pieces, noting the thread and the steps.
class TRecordingSink : public IDownloadSink {
 public:
  // Open answers FOpens, so false gives a sink that cannot open. Write notes whether every piece
  // arrives off the main thread. Finish logs "finish" or "drop" and returns transferOk as its
  // result.
  explicit TRecordingSink(bool opens = true) : FOpens(opens) {}
  bool Open() override {
    steps << QStringLiteral("open");
    return FOpens;
  }
  bool Write(const char* data, size_t size) override {
    onWorker = onWorker && !IsMainThread();
    body.append(data, static_cast<qsizetype>(size));
    return true;
  }
  bool Finish(bool transferOk) override {
    steps << (transferOk ? QStringLiteral("finish") : QStringLiteral("drop"));
    return transferOk;
  }
  QStringList steps;
  QByteArray body;
  bool onWorker = true;

 private:
  const bool FOpens;
};

// A streamed download never passes its body through memory or the main
// thread: the sink takes the pieces on the worker, the completion brings
// none. Its own cap applies, not the one of downloads held in memory.
TEST_F(Downloads, AStreamedDownloadGoesToItsSinkWithItsOwnCap) {
  constexpr qint64 kBig = 33LL * 1024 * 1024;  // over the in-memory cap
  // installerBytes in the version reply sets the size of the installer the service serves, kBig
  // here.
  ASSERT_TRUE(service->SetVersionReply(QJsonObject{{"versionNumber", "1.0.0"},
                                                   {"downloadUrl", "/download/ZefoSetup.exe"},
                                                   {"description", "d"},
                                                   {"minSupportVersion", ""},
                                                   {"installerBytes", kBig}}));
  // A cap of 2 × kBig keeps the installer, while kBig − 1 is one byte short and drops it; a 404
  // and a sink that cannot open drop too. Each kept case completes once and each dropped one fails
  // once instead, unlike a plain download, whose 404 completes.
  const struct {
    const char* name;
    const char* path;
    int64_t cap;
    bool opens;
    const char* steps;  // the sink's, comma-separated
    bool kept;
  } cases[] = {
      {"over the in-memory cap", "/download/ZefoSetup.exe", 2 * kBig, true, "open,finish", true},
      {"over its own cap", "/download/ZefoSetup.exe", kBig - 1, true, "open,drop", false},
      {"404", "/poster/10010.png", kBig, true, "open,drop", false},
      {"a sink that cannot open", "/download/ZefoSetup.exe", 2 * kBig, false, "open,drop", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the service's request log, so the check on an unopened sink sees only this case's
    // requests.
    ASSERT_TRUE(service->ClearRequests());
    auto sink = std::make_shared<TRecordingSink>(c.opens);
    auto callback = std::make_shared<TRecordingCallBack>();
    TDownloader().StartDownload(std::make_shared<TStreamedDownloadReq>(Url(c.path), sink, c.cap), callback);
    ASSERT_TRUE(WaitFor([&] { return callback->completions + callback->fails > 0; }, 60000));
    EXPECT_EQ(sink->steps.join(QLatin1Char(',')), QString::fromLatin1(c.steps));
    EXPECT_EQ(callback->completions, c.kept ? 1 : 0);
    EXPECT_EQ(callback->fails, c.kept ? 0 : 1);
    EXPECT_TRUE(callback->body.isEmpty());
    EXPECT_TRUE(callback->allOnMain);
    EXPECT_TRUE(sink->onWorker);
    if (c.kept) {
      EXPECT_EQ(sink->body.size(), kBig);
    }
    if (!c.opens) {
      EXPECT_TRUE(service->Requests().isEmpty()) << "no transfer without a place for it";
    }
  }
}

TEST_F(Downloads, DownloadWithoutCallbackEndsQuietly) {
  // With no callback the download still runs and leaves the queue.
  TDownloader().StartDownload(std::make_shared<TDownloadReq>(Url("/poster/10001.png")), nullptr);
  EXPECT_TRUE(WaitFor([] { return TDownloadQueue::Instance().PendingCount() == 0; }));
}

TEST_F(Downloads, SimpleDownSavesWithTheSubtypeAndSkipsEmptyReplies) {
  const QString dir = test::MakeTempDir("avatar");
  QString saved;
  // TSimpleDown writes the body to the given base path plus an extension taken from the content
  // type's subtype, then hands that path to its function.
  auto down = std::make_shared<TSimpleDown>(dir + "/face", [&](const QString& path) { saved = path; });
  TDownloader().StartDownload(std::make_shared<TDownloadReq>(Url("/avatar/qq.jpg")), down);
  ASSERT_TRUE(WaitFor([&] { return !saved.isEmpty(); }));
  // The extension comes from the image/jpeg reply, not from the .jpg in the address.
  EXPECT_EQ(saved, dir + "/face.jpeg");
  EXPECT_FALSE(QImage(saved).isNull());

  // An empty reply body writes no file and never calls back, so the folder holds only the first
  // file.
  ASSERT_TRUE(service->InjectFailure("/avatar/sina.png", test::BodyReply(QByteArray())));
  bool called = false;
  auto none = std::make_shared<TSimpleDown>(dir + "/none", [&](const QString&) { called = true; });
  TDownloader().StartDownload(std::make_shared<TDownloadReq>(Url("/avatar/sina.png")), none);
  ASSERT_TRUE(WaitFor([] { return TDownloadQueue::Instance().PendingCount() == 0; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"face.jpeg"});
}

TEST_F(Downloads, SimpleDownRefusesAnExtensionThatLeavesTheFolder) {
  const QString dir = test::MakeTempDir("avatar");
  bool called = false;
  TSimpleDown down(dir + "/face", [&](const QString&) { called = true; });
  // The subtypes "../../x" and "a/b" contain a path separator, so nothing is written and the
  // function is not called.
  down.OnComplete(nullptr, "image/../../x", "bytes");
  down.OnComplete(nullptr, "image/a/b", "bytes");
  EXPECT_FALSE(called);
  EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
  down.OnComplete(nullptr, "nosubtype", "bytes");  // no "/": no extension
  EXPECT_TRUE(called);
  // The file then sits at the bare base path.
  EXPECT_TRUE(QFile::exists(dir + "/face"));
}

TEST_F(Downloads, QuitAbortsRunningDownloadsWithoutCallingBack) {
  // Holds the poster back so the download is still running when synchronisation shuts down.
  ASSERT_TRUE(service->InjectFailure("/poster/10001.png", test::Delayed(20000, 1)));
  auto callback = std::make_shared<TRecordingCallBack>();
  TDownloader().StartDownload(std::make_shared<TDownloadReq>(Url("/poster/10001.png")), callback);
  ShutdownSynchronize();  // what the application does when it quits
  EXPECT_TRUE(WaitFor([] { return TDownloadQueue::Instance().PendingCount() == 0; }, 10000));
  EXPECT_EQ(callback->completions, 0);
  // Restarts synchronisation for the tests that follow.
  InitSynchronize();
}

TEST_F(Downloads, FollowListKeepsPostersOnlyForImagesThatArrived) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  // Once closed, the probe's port refuses connections, which gives an address that can never
  // deliver.
  const QString unreachable = QString("http://127.0.0.1:%1/poster/4.png").arg(probe.serverPort());
  probe.close();
  // The cases cover a PNG and a JPEG kept under the resource id with the subtype as extension, a
  // GIF that is not kept, an unreachable host, a 404, and an address padded with blanks that is
  // trimmed and kept.
  const struct {
    const char* id;
    QString url;
    const char* file;  // "" when no poster is kept
  } cases[] = {
      {"1", Url("/poster/10001.png"), "1.png"}, {"2", Url("/poster/10002.jpg"), "2.jpeg"},
      {"3", Url("/poster/10009.gif"), ""},      {"4", unreachable, ""},
      {"5", Url("/poster/10010.png"), ""},      {"6", " " + Url("/poster/10001.png") + "\t", "6.png"},
  };
  auto follow = TResourceManager::Create();
  for (const auto& c : cases) {
    auto info = std::make_shared<TResourceInfo>();
    info->FdwResID = c.id;
    info->FstrPoster = c.url;
    // Adding a record to the follow list is enough to start its poster download.
    follow->Add(c.id, info);
  }
  ASSERT_TRUE(WaitFor([&] { return follow->PendingDownloads() == 0; }));
  QStringList expected;
  for (const auto& c : cases) {
    const QString file = QString(c.file).isEmpty() ? QString() : GetPosterDir() + c.file;
    EXPECT_EQ(follow->GetItem(c.id)->GetPosterFile(), file) << c.id;
    if (!file.isEmpty()) expected << c.file;
  }
  expected.sort();
  // The poster folder must hold exactly the kept files and nothing from the failed or refused
  // cases.
  EXPECT_EQ(test::PosterFolderEntries(), expected);
}

QString FetchFollowList(const QString& user) {
  QString reply;
  bool done = false, failed = false;
  auto onData = TOnData::Create([&](IOnData& data) {
    reply = data.GetData();
    done = true;
  });
  // The failure handler sets done as well, so the wait also ends on an error, and the failed flag
  // reports it.
  auto request = std::make_shared<TGetSubscription>([&](IExecutable*) { failed = done = true; }, user);
  TQueryThread::Run(TExecutable::Create(request, onData));
  EXPECT_TRUE(WaitFor([&] { return done; }));
  EXPECT_FALSE(failed);
  return reply;
}

TEST_F(Downloads, FollowListReplyBecomesRecordsWithPosters) {
  const QString reply = FetchFollowList("tester");
  const auto list = TJSON2Resources::FromJSON(reply);
  ASSERT_TRUE(list) << reply.left(200).toStdString();
  ASSERT_GT(list->Count(), 3);

  auto follow = TResourceManager::Create();
  follow->Assign(*list);
  EXPECT_EQ(test::Ids(*follow), test::Ids(*list));
  ASSERT_TRUE(WaitFor([&] { return follow->PendingDownloads() == 0; }));

  int png = 0, jpeg = 0, gif = 0;
  for (const auto& [id, element] : follow->toArray()) {
    const auto info = std::dynamic_pointer_cast<IResourceInfo>(element);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->GetResName().isEmpty());
    EXPECT_FALSE(info->GetUpdateTime().isEmpty());
    EXPECT_NE(info->GetPlayStatus(), psUndefined);
    const QString url = info->GetPoster();
    // GIF posters are never kept, so such a record has no poster file and none is found on disk; a
    // .jpg address is kept as .jpeg.
    if (url.endsWith(".gif")) {
      ++gif;
      EXPECT_TRUE(info->GetPosterFile().isEmpty()) << id.toStdString();
      EXPECT_TRUE(FindPosterFile(id).isEmpty());
    } else {
      const QString ext = url.endsWith(".jpg") ? "jpeg" : "png";
      (ext == "jpeg" ? jpeg : png)++;
      EXPECT_EQ(info->GetPosterFile(), GetPosterDir() + id + "." + ext) << id.toStdString();
      EXPECT_FALSE(QImage(info->GetPosterFile()).isNull()) << id.toStdString();
    }
  }
  EXPECT_GT(png, 0);
  EXPECT_GT(jpeg, 0);
  EXPECT_GT(gif, 0);

  // A second manager finds the posters on disk and downloads nothing.
  auto again = TResourceManager::Create(std::make_shared<test::TRecordingDownloader>());
  again->Assign(*TJSON2Resources::FromJSON(reply));
  EXPECT_EQ(again->PendingDownloads(), gif);
}

TEST_F(Downloads, ResourceMgrReportsPosterArrivalAfterTheBatch) {
  const QString reply = FetchFollowList("tester");
  auto mgr = TResourceMgr::Create();
  // The receiver notes each single update that carries a poster file, and the size of the batch
  // report.
  struct TReceiver : IResourceReceiver {
    void OnResourceChanged(const IResourceInfoPtr& info, TResourceNotification action) override {
      if (action == rnUpdated && !info->GetPosterFile().isEmpty()) posters << info->GetResID();
    }
    void OnResourcesChanged(const std::vector<TResourceChange>& changes) override {
      batch = int(changes.size());
    }
    QStringList posters;
    int batch = -1;
  } receiver;
  mgr->Subscribe(&receiver);
  mgr->HandleData(reply);
  // HandleData first reports all records in one batch. Poster arrivals come afterwards as separate
  // rnUpdated notices, each with a file that FindPosterFile finds on disk.
  EXPECT_EQ(receiver.batch, mgr->GetCount());
  ASSERT_TRUE(WaitFor([&] { return mgr->PendingDownloads() == 0; }));
  EXPECT_GT(receiver.posters.size(), 0);
  for (const QString& id : receiver.posters) EXPECT_FALSE(FindPosterFile(id).isEmpty());
  // Unsubscribes before the local receiver goes out of scope.
  mgr->UnSubscribe(&receiver);
}

}  // namespace
}  // namespace zefo
