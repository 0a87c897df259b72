#pragma once
// Shared pieces of the data tests: a fresh data folder per test, a
// downloader that only records what it was asked, and poster helpers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <functional>
#include <vector>

#include "Defines.h"
#include "Downloader.h"
#include "I_Collection.h"
#include "PosterStore.h"
#include "Synchronize.h"
#include "TestEnv.h"

namespace zefo::test {

// Every test gets its own XDG folders, so the poster folder starts empty.
class TDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFreshXdgFolders();
    ResetAppDataDirForTesting();
    InitSynchronize();
  }
  void TearDown() override { ResetAppDataDirForTesting(); }
};

// Holds the callbacks weakly: the manager owns this downloader, and a strong
// reference back would keep both alive for ever.
class TRecordingDownloader : public IDownloader {
 public:
  bool StartDownload(const IDownloadRequestPtr& Req, const IDownloadCallBackPtr& CallBack) override {
    started.emplace_back(Req, CallBack);
    return true;
  }
  std::vector<std::pair<IDownloadRequestPtr, std::weak_ptr<IDownloadCallBack>>> started;
};

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList PosterFolderEntries() {
  return QDir(GetPosterDir()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The ids of a collection, sorted.
inline QStringList Ids(const ICollection& c) {
  QStringList ids;
  for (const auto& pair : c.toArray()) ids << pair.first;
  ids.sort();
  return ids;
}

// Runs the event loop until done() holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace zefo::test
