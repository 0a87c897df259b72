#include "data/store/CacheWriter.h"

#include <algorithm>
#include <exception>

namespace zefo {

TCacheWriter::TCacheWriter(TDataModule2& db) : FDb(db) {
  FDb.DeferCheckpoints();
  FThread = std::thread([this] { Run(); });
}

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
    if (FJobs.empty()) {
      // Done with the writes: now the log may be copied into the file
      // without keeping any of them waiting.
      guard.unlock();
      FDb.Checkpoint();
      guard.lock();
    }
  }
}

QString TCacheWriter::Write(const TCacheBatch& batch) {
  const std::lock_guard<std::recursive_mutex> db(FDb.Mutex());
  const int depthBefore = FDb.TransactionDepth();
  try {
    // In the order of the ids: the indexes then grow at their ends instead
    // of splitting pages all over (fewer pages, written and read fewer
    // times). Writes of one id keep their order, and writes of different
    // ids touch different rows, so the outcome is the same.
    std::vector<const TCacheWrite*> ordered(batch.writes.size());
    std::transform(batch.writes.begin(), batch.writes.end(), ordered.begin(),
                   [](const TCacheWrite& w) { return &w; });
    const auto idOf = [](const TCacheWrite* w) -> const QByteArray& {
      return w->kind == TCacheWrite::Remove ? w->id : w->record->id;
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&idOf](const TCacheWrite* a, const TCacheWrite* b) { return idOf(a) < idOf(b); });
    FDb.BeginTransaction();
    for (const TCacheWrite* write : ordered) {
      const TCacheWrite& w = *write;
      switch (w.kind) {
        case TCacheWrite::Add:
          FDb.AddResource(*w.record, batch.user);
          break;
        case TCacheWrite::Update:
          FDb.UpdateResource(*w.record);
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
