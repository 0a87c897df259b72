/*
 * Runs each download on its own self-deleting QThread and brings the outcome back to the main
 * thread. run() does one HTTP GET on the worker, passes progress through Synchronize, and keeps
 * the body and content type only on success. The queued finished signal then runs OnFinished on
 * the main thread, which hands the result to the callback. TSimpleDown is a callback that saves
 * the body to a file.
 */
#include "Downloader.h"

#include <QCoreApplication>
#include <atomic>

#include "AtomicFile.h"
#include "CommonLog.h"
#include "HttpTransfer.h"
#include "PosterStore.h"
#include "Synchronize.h"

namespace zefo {

namespace {
// Counts TDownThreads that have been constructed but have not yet passed through OnFinished. It is
// atomic because a download may be started from any thread.
std::atomic<int> g_pending{0};

bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; }
}  // namespace

QString TrimDownloadUrl(const QString& url) {
  qsizetype first = 0, last = url.size();
  while (first < last && IsBlankOrControl(url[first])) ++first;
  while (last > first && IsBlankOrControl(url[last - 1])) --last;
  return url.mid(first, last - first);
}

bool TDownloader::StartDownload(const IDownloadRequestPtr& Req, const IDownloadCallBackPtr& CallBack) {
  auto* thread = new TDownThread(Req, CallBack, true);  // deletes itself after its completion
  thread->start();
  return true;
}

TDownThread::TDownThread(const IDownloadRequestPtr& Req, const IDownloadCallBackPtr& ACallBack,
                         bool Suspended)
    : FReq(Req), FCallback(ACallBack) {
  ++g_pending;
  // The completion belongs to the main thread, whoever starts the download.
  if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
  // Queued to this object's (the main) thread once run() has returned.
  connect(this, &QThread::finished, this, &TDownThread::OnFinished, Qt::QueuedConnection);
  if (!Suspended) start();
}

TDownThread::~TDownThread() { wait(); }

int TDownThread::PendingCount() { return g_pending.load(); }

void TDownThread::run() {
  // FStream starts empty and FContentType is never set on failure, so a failed transfer hands
  // OnComplete an empty body and an empty type.
  FStream.clear();
  THttpTransferOptions options;
  options.method = THttpVerb::Get;
  options.url = EncodeUnsafeUrlChars(TrimDownloadUrl(FReq ? FReq->GetURL() : QString()));
  options.maxBodySize = kDownloadMaxBytes;
  options.limits = HttpLimits(THttpClass::Download);
  options.shouldAbort = [] { return SynchronizeShutDown(); };
  // OnBegin is sent only for a known total (above 0) that differs from the last one, and OnWork
  // only when the received count has moved, so repeated identical progress costs the main thread
  // nothing.
  options.onProgress = [this](int64_t received, int64_t total) {
    if (total > 0 && total != FWorkCountMax) {
      FWorkCountMax = total;
      if (FCallback) (void)Synchronize([this, total] { FCallback->OnBegin(total); });
    }
    if (received != FWorkCount) {
      FWorkCount = received;
      if (FCallback) (void)Synchronize([this, received] { FCallback->OnWork(received); });
    }
  };
  THttpTransferResult result = HttpTransfer(options);
  if (result.ok) {
    FContentType = QString::fromLatin1(result.contentType);
    FStream = std::move(result.body);
  } else {
    LogMedium(QStringLiteral("TDownThread.Execute: %1 failed: %2 %3")
                  .arg(options.url.left(200), result.statusLine, result.error));
  }
}

void TDownThread::OnFinished() {
  // Everything is moved out before deleteLater and the callback, so the request and callback are
  // released with these locals. No completion is delivered once SynchronizeShutDown reports
  // shutdown.
  const IDownloadCallBackPtr callback = std::move(FCallback);
  const IDownloadRequestPtr req = std::move(FReq);
  QByteArray stream = std::move(FStream);
  const QString contentType = FContentType;
  --g_pending;
  deleteLater();
  if (callback && !SynchronizeShutDown()) callback->OnComplete(req, contentType, std::move(stream));
}

TSimpleDown::TSimpleDown(const QString& name, TEvent event) : FName(name), FEvent(std::move(event)) {}

void TSimpleDown::OnComplete(const IDownloadRequestPtr&, const QString& AContentType, QByteArray AStream) {
  if (AStream.isEmpty()) return;
  // For "image/jpeg; charset=x" the extension is ".jpeg" and the file is FName plus ".jpeg". A
  // type without a slash adds no extension.
  const qsizetype slash = AContentType.indexOf(QLatin1Char('/'));
  QString ext;
  if (slash >= 0) {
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
  if (FEvent) FEvent(path);
}

}  // namespace zefo
