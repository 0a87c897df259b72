#pragma once
// The client on the private X server with a follow list a user left in the
// cache (posters on disk), the service answering with the same list: what
// the benchmarks that time a change of the running panel start from.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchProcesses.h"
#include "data/DBResources.h"
#include "data/store/LocalCache.h"
#include "data/store/PosterStore.h"
#include "shell/Defines.h"

namespace zefo::bench {

inline const QString kBenchUser = QStringLiteral("BENCHUSER0000000000000000000000");

struct TShow {
  QString id, name, updateTime, status;
};

// The folders under root, the user's identity and the cached list; with
// posters, each show's poster is on disk (a small JPEG of its own colour).
inline void PrepareFollowedData(const QString& root, const std::vector<TShow>& shows, bool posters) {
  for (const char* sub : {"data", "config", "runtime"}) QDir(root).mkpath(QLatin1String(sub));
  QFile::setPermissions(root + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // This process finds the data folder, and the client's test requests, there too.
  qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
  ResetAppDataDirForTesting();
  QFile ini(GetAppDataDir() + "config.ini");
  if (ini.open(QIODevice::WriteOnly)) ini.write(("[UserInfo]\nUserId=" + kBenchUser + "\n").toUtf8());
  ini.close();
  TDataModule2 db;
  db.init(GetAppDataDir() + "cache.db");
  TDBResources cache(db);
  cache.SetUserName(kBenchUser);
  TCollection list;
  int hue = 0;
  for (const TShow& show : shows) {
    auto r = std::make_shared<TResourceInfo>();
    r->FdwResID = show.id;
    r->FstrResName = show.name;
    r->FstrUpdateTime = show.updateTime;
    r->FstrStatus = show.status;
    r->FPlayStatus = psUpdating;
    if (posters) {
      QImage poster(300, 400, QImage::Format_RGB32);
      poster.fill(QColor::fromHsv((hue += 37) % 360, 160, 200));
      r->FstrLocalPic = GetPosterDir() + r->FdwResID + ".jpg";
      poster.save(r->FstrLocalPic, "JPG", 85);
    }
    list.Add(r->FdwResID, r);
  }
  cache.Assign(list);
}

// A show as the service sends it, in a list or a push; its poster's address
// is the service's (the one on disk is kept).
inline QJsonObject ShowJson(const TService& service, const TShow& show, int updateCount) {
  return QJsonObject{
      {"rid", show.id},
      {"resName", show.name},
      {"category", 1},
      {"updateTime", show.updateTime},
      {"placard", QStringLiteral("http://127.0.0.1:%1/poster/%2.jpg").arg(service.http).arg(show.id)},
      {"status", show.status},
      {"updateCount", updateCount}};
}

// The service answers the follow list with the cached shows themselves: the
// panel stays as it is however long a run takes.
inline bool AnswerFollowList(TService& service, const std::vector<TShow>& shows) {
  QJsonArray list;
  for (const TShow& show : shows) list.append(ShowJson(service, show, 0));
  return service.AnswerFollowList(list);
}

inline QProcessEnvironment ClientEnvironment(const QString& root, const TService& service,
                                             const QString& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", root + "/data");
  env.insert("XDG_CONFIG_HOME", root + "/config");
  env.insert("XDG_RUNTIME_DIR", root + "/runtime");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", display);
  if (!env.contains("QTWEBENGINE_CHROMIUM_FLAGS"))
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.http);
  for (const char* name : {"ZEFO_SERVICE_URL", "ZEFO_ROUTER_URL"}) env.insert(name, base);
  env.insert("ZEFO_PUSH_CA_FILE", service.ca);
  return env;
}

// The client process, ended with its owner however a run ends.
struct TClient : QProcess {
  void Stop() {
    kill();
    waitForFinished(5000);
  }
  ~TClient() override { Stop(); }
};

// Starts the client (the build with test requests) until its log says the
// list is on screen. The log goes to a file: a full pipe would hold the
// client up.
inline bool StartClient(QProcess& client, const QProcessEnvironment& env, const QString& logFile) {
  client.setProcessEnvironment(env);
  client.setStandardOutputFile(QProcess::nullDevice());
  client.setStandardErrorFile(logFile);
  client.start(Bin("zefo-test-client"), {"-debug"});
  QFile log(logFile);
  QElapsedTimer wait;
  wait.start();
  for (;;) {
    if (log.open(QIODevice::ReadOnly) && log.readAll().contains("the follow list is on screen")) return true;
    log.close();
    if (wait.elapsed() > 30000 || client.state() == QProcess::NotRunning) return false;
    QThread::msleep(20);
  }
}

}  // namespace zefo::bench
