// Child process of the kill test: writes batches of 1,000 resources into a
// cache file and is killed by the test while it does.
//
//   cache_kill_child <file> stop-mid   one batch, then a second that halts
//                                      half-way ("MID") and waits for the kill
//   cache_kill_child <file> loop       batches A and B in turn for ever,
//                                      "ROUND n" after each
//   cache_kill_child <file> loop-background
//                                      the same, written by the cache's
//                                      writer thread

#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <memory>

#include "data/DBResources.h"
#include "data/store/LocalCache.h"

namespace {

using namespace zefo;

constexpr int kBatch = 1000;

class THaltingCache : public TDBResources {
 public:
  using TDBResources::TDBResources;
  int haltAfter = -1;  // writes of the current batch before halting

 protected:
  void Notify(const ICollection& sender, const QString& key, TCollectionKeyNotification action) override {
    TDBResources::Notify(sender, key, action);
    Written();
  }
  void NotifyAdded(const QString& key, const IIDElementPtr& element) override {
    TDBResources::NotifyAdded(key, element);
    Written();
  }

 private:
  void Written() {
    if (haltAfter > 0 && --haltAfter == 0) {
      std::printf("MID\n");
      std::fflush(stdout);
      for (;;) pause();
    }
  }
};

void FillBatch(TCollection& batch, char tag) {
  for (int i = 0; i < kBatch; ++i) {
    auto r = std::make_shared<TResourceInfo>();
    r->FdwResID = QStringLiteral("%1%2").arg(QLatin1Char(tag)).arg(i, 4, 10, QLatin1Char('0'));
    r->FstrResName = QStringLiteral("batch %1 名字 %2").arg(QLatin1Char(tag)).arg(i);
    r->FstrSummary = QString(200, QLatin1Char(tag));
    r->FdwCurentepisode = i;
    batch.Add(r->FdwResID, r);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QString file = QString::fromLocal8Bit(argv[1]);
  const QString mode = QString::fromLatin1(argv[2]);

  TDataModule2 db;
  if (!db.init(file)) return 3;
  const bool background = mode == QLatin1String("loop-background");
  THaltingCache cache(db, background ? TCacheWriting::Background : TCacheWriting::InPlace);
  cache.SetUserName(QStringLiteral("killed"));
  TCollection a, b;
  FillBatch(a, 'a');
  FillBatch(b, 'b');

  cache.Assign(a);
  cache.Flush();
  std::printf("A-DONE\n");
  std::fflush(stdout);
  if (mode == QLatin1String("stop-mid")) {
    // 1,000 removals, then 1,000 additions: halt among the additions.
    cache.haltAfter = kBatch + kBatch / 2;
    cache.Assign(b);
    return 4;  // never reached: killed while halted
  }
  for (int round = 1;; ++round) {
    cache.Assign(round % 2 ? b : a);
    cache.Flush();
    std::printf("ROUND %d\n", round);
    std::fflush(stdout);
  }
}
