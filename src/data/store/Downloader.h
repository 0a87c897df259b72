#pragma once
// Poster, avatar and installer downloads: a bounded queue of workers,
// callbacks on the main thread, completion also after a failed transfer.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zefo {

class IDownloadRequest {
 public:
  virtual ~IDownloadRequest() = default;
  virtual QString GetURL() const = 0;
};
using IDownloadRequestPtr = std::shared_ptr<IDownloadRequest>;

class TDownloadReq : public IDownloadRequest {
 public:
  explicit TDownloadReq(const QString& url) : FURL(url) {}
  QString GetURL() const override { return FURL; }

 private:
  const QString FURL;
};

// Where a streamed download's body goes as it arrives, on the download's
// worker thread: nothing of it is held in memory.
class IDownloadSink {
 public:
  virtual ~IDownloadSink() = default;
  // Before the transfer; false fails the download without one.
  virtual bool Open() = 0;
  // Each piece as it arrives; false aborts the transfer.
  virtual bool Write(const char* data, size_t size) = 0;
  // After the transfer: transferOk tells whether all of it arrived. True
  // when what arrived is now kept.
  virtual bool Finish(bool transferOk) = 0;
};
using IDownloadSinkPtr = std::shared_ptr<IDownloadSink>;

// A download too large for memory (an installer): its body goes to the sink
// and may be up to maxBytes long. Its callback's OnComplete (without a body)
// says the sink kept it; OnFail says it did not.
class TStreamedDownloadReq : public TDownloadReq {
 public:
  TStreamedDownloadReq(const QString& url, IDownloadSinkPtr sink, int64_t maxBytes)
      : TDownloadReq(url), FSink(std::move(sink)), FMaxBytes(maxBytes) {}
  const IDownloadSinkPtr& Sink() const { return FSink; }
  int64_t MaxBytes() const { return FMaxBytes; }

 private:
  const IDownloadSinkPtr FSink;
  const int64_t FMaxBytes;
};

// Every operation runs on the main thread.
class IDownloadCallBack {
 public:
  virtual ~IDownloadCallBack() = default;
  virtual void OnBegin(int64_t AWorkCountMax) = 0;
  virtual void OnWork(int64_t AWorkCount) = 0;
  // The transfer has ended. After a failed transfer the content type and the
  // buffer are empty, so an error page or a cut-off picture is never kept.
  virtual void OnComplete(const IDownloadRequestPtr& Req, const QString& AContentType,
                          QByteArray AStream) = 0;
  // A streamed download that was not kept; the worker calls it for nothing
  // else.
  virtual void OnFail(const IDownloadRequestPtr& Req) = 0;
};
using IDownloadCallBackPtr = std::shared_ptr<IDownloadCallBack>;

class IDownloader {
 public:
  virtual ~IDownloader() = default;
  // The result carries no meaning.
  virtual bool StartDownload(const IDownloadRequestPtr& Req, const IDownloadCallBackPtr& CallBack) = 0;
};
using IDownloaderPtr = std::shared_ptr<IDownloader>;

// Queues the download on the process-wide download queue.
class TDownloader : public IDownloader {
 public:
  bool StartDownload(const IDownloadRequestPtr& Req, const IDownloadCallBackPtr& CallBack) override;
};

// Largest body a download keeps in memory; a bigger one counts as a failed
// transfer. Streamed downloads bring their own cap.
inline constexpr int64_t kDownloadMaxBytes = 32LL * 1024 * 1024;

struct TDownloadJob {
  IDownloadRequestPtr req;
  IDownloadCallBackPtr callback;  // may be empty
};

class TDownThread;
struct THttpTransferOptions;

// Every poster, avatar and installer download of the process goes through
// this one queue: a few workers take the downloads in order of arrival, so
// hundreds of posters never mean hundreds of threads and sockets, and the
// bodies in memory are at most one per worker (a worker waits until its
// completion has run on the main thread). An address that is empty once
// trimmed starts no transfer; its (failed) completion still comes.
class TDownloadQueue {
 public:
  static constexpr int kWorkers = 4;

  static TDownloadQueue& Instance();

  void Add(TDownloadJob job);
  // Downloads whose completion has not run yet (queued, running, waiting).
  int PendingCount() const;
  // Transfers running now, and started since the process began.
  int RunningCount() const;
  int StartedCount() const;

  // Through TWorkerRegistry::ShutdownAll, after the hand-over to the main
  // thread has been shut down (which releases a worker waiting in it):
  // queued downloads are dropped, running transfers aborted, no completion
  // runs any more, and the workers are waited for until the deadline. True
  // when every worker ended.
  bool Shutdown(const QDeadlineTimer& deadline);
  // Tests only: take downloads again after Shutdown.
  void ResetShutdownForTesting();

 private:
  friend class TDownThread;
  TDownloadQueue() = default;
  // Worker side: the next job, or nothing (then the worker ends) when the
  // queue is empty or shutting down.
  std::optional<TDownloadJob> Take();
  void ReapFinishedWorkers();
  void Done();
  bool Stopping() const;

  mutable std::mutex FLock;
  std::deque<TDownloadJob> FJobs;
  std::vector<TDownThread*> FWorkers;  // running, or ended and not yet freed
  int FActiveWorkers = 0;              // workers that have not left their loop
  int FPending = 0;
  int FRunning = 0;
  int FStarted = 0;
  bool FStopping = false;
};

// One worker of the download queue: runs downloads one after another until
// the queue is empty or shuts down. OnBegin, OnWork and OnComplete run on the main
// thread while the worker waits; OnComplete comes after failed transfers
// too (then with an empty content type and body).
class TDownThread : public QThread {
  Q_OBJECT
 public:
  explicit TDownThread(TDownloadQueue& queue);

 protected:
  void run() override;

 private:
  void Download(const TDownloadJob& job);
  void DownloadToSink(const TDownloadJob& job, const TStreamedDownloadReq& req,
                      THttpTransferOptions& options);

  TDownloadQueue& FQueue;
};

// Saves one download to FName plus "." and the subtype of the content type,
// then reports the saved path. An empty reply saves nothing.
class TSimpleDown : public IDownloadCallBack {
 public:
  using TEvent = std::function<void(const QString& path)>;
  TSimpleDown(const QString& name, TEvent event = {});

  void OnBegin(int64_t) override {}
  void OnWork(int64_t) override {}
  void OnComplete(const IDownloadRequestPtr& Req, const QString& AContentType, QByteArray AStream) override;
  void OnFail(const IDownloadRequestPtr&) override {}

 private:
  const QString FName;
  const TEvent FEvent;
};

// Leading and trailing blanks and control characters removed.
QString TrimDownloadUrl(const QString& url);

}  // namespace zefo
