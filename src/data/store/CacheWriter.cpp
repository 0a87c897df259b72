#include "data/store/CacheWriter.h"

#include <exception>

namespace zefo {

TCacheWriter::TCacheWriter(TDataModule2& db) : FDb(db), FThread([this] { Run(); }) {}

TCacheWriter::~TCacheWriter() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void TCacheWriter::Post(TCacheBatch batch, std::function<void(const QString& error)> done) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FJobs.push_back({std::move(batch), std::move(done)});
  }
  FChanged.notify_all();
}

void TCacheWriter::Flush() {
  std::unique_lock<std::mutex> guard(FLock);
  FChanged.wait(guard, [this] { return FJobs.empty() && !FBusy; });
}

void TCacheWriter::Run() {
  std::unique_lock<std::mutex> guard(FLock);
  for (;;) {
    FChanged.wait(guard, [this] { return FStop || !FJobs.empty(); });
    // Stopping writes what is queued first: nothing the list holds is lost.
    if (FJobs.empty()) return;
    TJob job = std::move(FJobs.front());
    FJobs.pop_front();
    FBusy = true;
    guard.unlock();
    const QString error = Write(job.batch);
    if (job.done) job.done(error);
    guard.lock();
    FBusy = false;
    FChanged.notify_all();
  }
}

QString TCacheWriter::Write(const TCacheBatch& batch) {
  const std::lock_guard<std::recursive_mutex> db(FDb.Mutex());
  const int depthBefore = FDb.TransactionDepth();
  try {
    FDb.BeginTransaction();
    for (const TCacheWrite& w : batch.writes) {
      switch (w.kind) {
        case TCacheWrite::Add:
          FDb.AddResource(w.record, batch.user);
          break;
        case TCacheWrite::Update:
          FDb.UpdateResource(w.record);
          break;
        case TCacheWrite::Remove:
          FDb.RemoveResource(w.id, batch.user);
          break;
      }
    }
    FDb.CommitTransaction();
    return {};
  } catch (const std::exception& e) {
    while (FDb.TransactionDepth() > depthBefore) FDb.RollbackTransaction();
    return QString::fromUtf8(e.what());
  }
}

}  // namespace zefo
