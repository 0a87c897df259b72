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

#include "TestEnv.h"
#include "WaitFor.h"
#include "data/I_Collection.h"
#include "data/store/Downloader.h"
#include "data/store/PosterStore.h"
#include "net/Synchronize.h"
#include "shell/Defines.h"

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

}  // namespace zefo::test
