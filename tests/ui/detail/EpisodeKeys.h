#pragma once
// Episode managers holding exactly the given keys, as a reply of the
// service's episode list would leave them, or the given entries.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <memory>

#include "data/ResourceInfo.h"
#include "data/episodes/EpisodeManager.h"

namespace zefo::test {

inline std::shared_ptr<TEpisodeMgr> ManagerWithKeys(const QStringList& keys) {
  auto res = std::make_shared<TResourceInfo>();
  res->FdwResID = QStringLiteral("1");
  auto mgr = TEpisodeMgr::Create(res, [] { return QString(); });
  QJsonArray result;
  for (const QString& k : keys) result.append(QJsonObject{{"episode", k}});
  mgr->HandleAllEp(QString::fromUtf8(
      QJsonDocument(QJsonObject{{"code", 1}, {"message", "AllEpisode"}, {"result", result}}).toJson()));
  return mgr;
}

// An entry of episode `episode` on one site: "1" alone, or "1|2|1440" for its
// sub-episode 2 that lasts 1440 s.
inline std::shared_ptr<TEpisodeMgr> ManagerWithEntries(const QStringList& entries) {
  auto res = std::make_shared<TResourceInfo>();
  res->FdwResID = QStringLiteral("1");
  auto mgr = TEpisodeMgr::Create(res, [] { return QString(); });
  for (const QString& e : entries) {
    const QStringList parts = e.split(QLatin1Char('|'));
    auto item = std::make_shared<TItemInfo>();
    item->ResID = res->FdwResID;
    item->episode = parts.value(0);
    item->min = parts.value(1);
    item->duration = parts.value(2);
    item->sourceOfSite = QStringLiteral("YOUKU");
    item->id = e;
    mgr->Add(item);
  }
  return mgr;
}

inline QStringList Range(int first, int last) {
  QStringList keys;
  for (int n = first; n <= last; ++n) keys << QString::number(n);
  return keys;
}

}  // namespace zefo::test
