#pragma once
// Writes the cache on a thread of its own, so a follow list of thousands of
// resources never holds up the window: batches of writes are queued in
// order, and each is written as one transaction (all of it lands, or none).

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/store/LocalCache.h"

namespace zefo {

struct TCacheWrite {
  enum TKind { Add, Update, Remove } kind = Add;
  // Add, Update: shared, as a list's records are made once, ahead, and a
  // batch of thousands only points at them.
  std::shared_ptr<const TCacheRecord> record;
  QByteArray id;  // Remove
};

struct TCacheBatch {
  QByteArray user;  // whose links the batch writes
  std::vector<TCacheWrite> writes;
};

class TCacheWriter {
 public:
  explicit TCacheWriter(TDataModule2& db);
  // Writes what is queued, then ends.
  ~TCacheWriter();
  TCacheWriter(const TCacheWriter&) = delete;
  TCacheWriter& operator=(const TCacheWriter&) = delete;

  // done runs on the writer's thread with the error text (empty when the
  // batch went through).
  void Post(TCacheBatch batch, std::function<void(const QString& error)> done);
  // Waits until everything queued is written.
  void Flush();
  // The thread that writes (tests).
  std::thread::id ThreadId() const { return FThread.get_id(); }

 private:
  struct TJob {
    TCacheBatch batch;
    std::function<void(const QString&)> done;
  };
  void Run();
  QString Write(const TCacheBatch& batch);

  TDataModule2& FDb;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TJob> FJobs;
  bool FBusy = false;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace zefo
