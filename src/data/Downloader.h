#pragma once
// Poster, avatar and installer downloads: one worker thread per download,
// callbacks on the main thread, completion also after a failed transfer.

#include <QByteArray>
#include <QString>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>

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
  // Part of the interface; the worker never calls it.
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

// No queue, no limit, no deduplication: each call runs its own thread.
class TDownloader : public IDownloader {
 public:
  bool StartDownload(const IDownloadRequestPtr& Req, const IDownloadCallBackPtr& CallBack) override;
};

// Largest body a download keeps; a bigger one counts as a failed transfer.
inline constexpr int64_t kDownloadMaxBytes = 32LL * 1024 * 1024;

// One GET on a worker thread. Holds the request and the callback until the
// completion has run on the main thread, then deletes itself: create it with
// new (Suspended = false starts it at once) and never delete it by hand.
class TDownThread : public QThread {
  Q_OBJECT
 public:
  TDownThread(const IDownloadRequestPtr& Req, const IDownloadCallBackPtr& ACallBack, bool Suspended);
  ~TDownThread() override;

  // Downloads whose completion has not run yet (tests wait for 0).
  static int PendingCount();

 protected:
  void run() override;

 private:
  void OnFinished();

  IDownloadRequestPtr FReq;
  IDownloadCallBackPtr FCallback;  // may be empty
  QByteArray FStream;
  QString FContentType;
  int64_t FWorkCount = 0;
  int64_t FWorkCountMax = 0;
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
