#pragma once
// An episode manager holding exactly the given keys, as a reply of the
// service's episode list would leave it.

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

inline QStringList Range(int first, int last) {
  QStringList keys;
  for (int n = first; n <= last; ++n) keys << QString::number(n);
  return keys;
}

}  // namespace zefo::test
