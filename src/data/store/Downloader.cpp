/*
 * Runs every download through one process-wide queue served by at most kWorkers QThread workers.
 * StartDownload hands each request to TDownloadQueue::Add. For a blank address, Add posts an empty
 * completion to the main thread. Otherwise it queues the job and starts a worker when fewer than
 * kWorkers are active. Each worker loops on Take, runs the HTTP transfer, hands progress and
 * completion to the main thread through Synchronize, then calls Done. FLock guards the job list,
 * the counters and the stop flag shared by Add, the workers and Shutdown. TSimpleDown is a
 * callback that saves a body to a file.
 */
#include "data/store/Downloader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "data/store/PosterStore.h"
#include "net/HttpTransfer.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "platform/AtomicFile.h"
#include "shell/CommonLog.h"

namespace zefo {

namespace {
// Covers space, every C0 control character and DEL.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; }
}  // namespace

QString TrimDownloadUrl(const QString& url) {
  qsizetype first = 0, last = url.size();
  while (first < last && IsBlankOrControl(url[first])) ++first;
  while (last > first && IsBlankOrControl(url[last - 1])) --last;
  return url.mid(first, last - first);
}

bool TDownloader::StartDownload(const IDownloadRequestPtr& Req, const IDownloadCallBackPtr& CallBack) {
  TDownloadQueue::Instance().Add({Req, CallBack});
  return true;
}

TDownloadQueue& TDownloadQueue::Instance() {
  // Never destroyed: a late worker may still use it while the process exits.
  static TDownloadQueue& queue = []() -> TDownloadQueue& {
    // Heap-allocated and never deleted; the shutdown hook is registered only once, inside the
    // static initializer.
    auto* q = new TDownloadQueue;
    TWorkerRegistry::AddKind({"download",
                              [q](const QDeadlineTimer& deadline) { return q->Shutdown(deadline); },
                              [q] { q->ResetShutdownForTesting(); }});
    return *q;
  }();
  return queue;
}

void TDownloadQueue::Add(TDownloadJob job) {
  // Computed before the lock is taken, so the request's GetURL runs outside FLock.
  const bool empty = TrimDownloadUrl(job.req ? job.req->GetURL() : QString()).isEmpty();
  std::lock_guard<std::mutex> guard(FLock);
  if (FStopping) return;
  // Decremented by Done for a taken job, by the posted lambda for a blank one, or by Shutdown for
  // jobs still queued.
  ++FPending;
  if (empty) {
    // Nothing to fetch: the failed completion comes without a transfer.
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object there is nowhere to post the completion, so the job is uncounted
    // and dropped.
    if (!app) {
      --FPending;
      return;
    }
    QMetaObject::invokeMethod(
        app,
        [this, job] {
          // Checked again when the lambda runs, because Shutdown may begin between posting and
          // delivery; FPending is decremented either way.
          if (job.callback && !Stopping() && !SynchronizeShutDown())
            job.callback->OnComplete(job.req, QString(), {});
          std::lock_guard<std::mutex> inner(FLock);
          --FPending;
        },
        Qt::QueuedConnection);
    return;
  }
  FJobs.push_back(std::move(job));
  // Take lowers FActiveWorkers under this same lock, so a job pushed after a worker has left its
  // loop always gets a new worker. Ended workers are freed first.
  if (FActiveWorkers < kWorkers) {
    ReapFinishedWorkers();
    auto* worker = new TDownThread(*this);  // freed once it has ended
    FWorkers.push_back(worker);
    ++FActiveWorkers;
    worker->start();
  }
}

void TDownloadQueue::ReapFinishedWorkers() {
  std::vector<TDownThread*> running;
  for (TDownThread* worker : FWorkers) {
    if (worker->isFinished()) {
      worker->wait();
      delete worker;
    } else {
      running.push_back(worker);
    }
  }
  FWorkers.swap(running);
}

std::optional<TDownloadJob> TDownloadQueue::Take() {
  std::lock_guard<std::mutex> guard(FLock);
  // A worker ends as soon as there is nothing to do: no thread idles.
  if (FStopping || FJobs.empty()) {
    --FActiveWorkers;
    return std::nullopt;
  }
  TDownloadJob job = std::move(FJobs.front());
  FJobs.pop_front();
  ++FRunning;
  ++FStarted;
  return job;
}

void TDownloadQueue::Done() {
  std::lock_guard<std::mutex> guard(FLock);
  --FRunning;
  --FPending;
}

bool TDownloadQueue::Stopping() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FStopping;
}

int TDownloadQueue::PendingCount() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPending;
}

int TDownloadQueue::RunningCount() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FRunning;
}

int TDownloadQueue::StartedCount() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FStarted;
}

bool TDownloadQueue::Shutdown(const QDeadlineTimer& deadline) {
  std::vector<TDownThread*> workers;
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStopping = true;
    // Dropped jobs stop counting as pending; running ones are counted down by their own Done.
    FPending -= static_cast<int>(FJobs.size());
    FJobs.clear();
    // The workers are waited for outside the lock, because a worker still needs FLock in Take and
    // Done to finish.
    workers.swap(FWorkers);
  }
  bool allEnded = true;
  for (TDownThread* worker : workers) {
    if (worker->wait(deadline)) {
      delete worker;
    } else {
      allEnded = false;  // left running (and leaked) rather than freed under its feet
      LogError(QStringLiteral("TDownloadQueue: a download worker did not end at shutdown"));
    }
  }
  return allEnded;
}

void TDownloadQueue::ResetShutdownForTesting() {
  std::lock_guard<std::mutex> guard(FLock);
  FStopping = false;
}

TDownThread::TDownThread(TDownloadQueue& queue) : FQueue(queue) {}

void TDownThread::run() {
  while (const std::optional<TDownloadJob> job = FQueue.Take()) Download(*job);
}

void TDownThread::Download(const TDownloadJob& job) {
  const IDownloadCallBackPtr& callback = job.callback;
  THttpTransferOptions options;
  options.method = THttpVerb::Get;
  options.url = EncodeUnsafeUrlChars(TrimDownloadUrl(job.req ? job.req->GetURL() : QString()));
  options.maxBodySize = kDownloadMaxBytes;
  options.limits = HttpLimits(THttpClass::Download);
  options.shouldAbort = [this] { return FQueue.Stopping() || SynchronizeShutDown(); };
  int64_t workCount = 0, workCountMax = 0;
  options.onProgress = [&](int64_t received, int64_t total) {
    // OnBegin is posted only when a known total changes, and OnWork only when the received count
    // changes. The lambdas capture by reference, because the worker waits in Synchronize until
    // they have run.
    if (total > 0 && total != workCountMax) {
      workCountMax = total;
      if (callback) (void)Synchronize([&callback, total] { callback->OnBegin(total); });
    }
    if (received != workCount) {
      workCount = received;
      if (callback) (void)Synchronize([&callback, received] { callback->OnWork(received); });
    }
  };
  // DownloadToSink reports the result itself but does not call Done, so Done is called here.
  if (const auto streamed = std::dynamic_pointer_cast<TStreamedDownloadReq>(job.req)) {
    DownloadToSink(job, *streamed, options);
    FQueue.Done();
    return;
  }
  THttpTransferResult result = HttpTransfer(options);
  QString contentType;
  if (result.ok) {
    contentType = QString::fromLatin1(result.contentType);
  } else {
    // The body is dropped on failure, so the callback never receives an error page or a cut-off
    // body.
    result.body.clear();
    LogMedium(QStringLiteral("TDownThread.Execute: %1 failed: %2 %3")
                  .arg(options.url.left(200), result.statusLine, result.error));
  }
  // The worker waits for the completion, so no more bodies than workers
  // are ever held.
  if (callback && !FQueue.Stopping())
    (void)Synchronize([&] { callback->OnComplete(job.req, contentType, std::move(result.body)); });
  // Called after the completion has returned, so PendingCount keeps counting the download until
  // its callback has run.
  FQueue.Done();
}

void TDownThread::DownloadToSink(const TDownloadJob& job, const TStreamedDownloadReq& req,
                                 THttpTransferOptions& options) {
  IDownloadSink* sink = req.Sink().get();
  // Replaces the in-memory cap kDownloadMaxBytes set by Download with the request's own cap.
  options.maxBodySize = req.MaxBytes();
  THttpTransferResult result;
  if (!sink || !sink->Open()) {
    result.error = QStringLiteral("nowhere to write it");
  } else {
    options.onData = [sink](const char* data, size_t size) { return sink->Write(data, size); };
    result = HttpTransfer(options);
  }
  bool kept = false;
  // Finish is called even when Open failed, and the body counts as kept only when both the sink
  // and the transfer report success.
  if (sink) kept = sink->Finish(result.ok) && result.ok;
  if (!result.ok)
    LogMedium(QStringLiteral("TDownThread.Execute: %1 failed: %2 %3")
                  .arg(options.url.left(200), result.statusLine, result.error));
  const IDownloadCallBackPtr& callback = job.callback;
  if (!callback || FQueue.Stopping()) return;
  const QString contentType = kept ? QString::fromLatin1(result.contentType) : QString();
  (void)Synchronize([&] {
    if (kept)
      callback->OnComplete(job.req, contentType, {});
    else
      callback->OnFail(job.req);
  });
}

TSimpleDown::TSimpleDown(const QString& name, TEvent event) : FName(name), FEvent(std::move(event)) {}

void TSimpleDown::OnComplete(const IDownloadRequestPtr&, const QString& AContentType, QByteArray AStream) {
  // A failed transfer arrives with an empty body, so it writes nothing and fires no event.
  if (AStream.isEmpty()) return;
  const qsizetype slash = AContentType.indexOf(QLatin1Char('/'));
  QString ext;
  if (slash >= 0) {
    // Example: "image/jpeg; charset=x" gives "jpeg", so the path becomes FName + ".jpeg"; a
    // content type without a slash adds no extension.
    ext = AContentType.mid(slash + 1).section(QLatin1Char(';'), 0, 0).trimmed();
    // The extension comes from the peer: it must not lead out of the folder.
    if (!ext.isEmpty() && !IsSafeFileNamePart(ext)) {
      LogError(
          QStringLiteral("TSimpleDown.OnComplete: refused extension of \"%1\"").arg(AContentType.left(64)));
      return;
    }
    ext.prepend(QLatin1Char('.'));
  }
  const QString path = FName + ext;
  QString error;
  if (!WriteFileAtomically(path, AStream, TSync::No, &error)) {
    LogError(QStringLiteral("TSimpleDown.OnComplete: cannot write %1: %2").arg(path, error));
    return;
  }
  // The event fires only after the file was written.
  if (FEvent) FEvent(path);
}

}  // namespace zefo
