/*
 * Keeps users and bindings in FData, which starts as Initial and is replaced by the file's
 * contents at construction when there is a file. Change runs edits under the mutex and, when they
 * report a change, SaveLocked writes the whole state back as JSON. User creates a missing user on
 * first access.
 */
#include "ServiceState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "Catalogue.h"
#include "Protocol.h"

namespace zefo::refsvc {

TServiceState::TServiceState(QString file, bool starterList)
    : FFile(std::move(file)), FStarterList(starterList), FData(Initial()) {
  Load();
}

TStateData TServiceState::Initial() {
  TStateData data;
  // One bound account per provider, so the login pages can offer a bound
  // and an unbound one.
  data.bindings = {
      {QStringLiteral("QQ10001"), QString::fromLatin1(kSourceQQ), QStringLiteral("zefo_qq_demo")},
      {QStringLiteral("SINA30003"), QString::fromLatin1(kSourceSina), QStringLiteral("zefo_sina_demo")}};
  return data;
}

// Works on the `data` passed in, so it is meant for the locked data inside Change. The starter
// list uses catalogue entries up to index 11, so the catalogue needs at least 12; a new user then
// follows 8 resources, two with 2 and 1 updates waiting.
TUserState& TServiceState::User(TStateData& data, const QString& name) const {
  auto it = data.users.find(name);
  if (it != data.users.end()) return *it;
  TUserState user;
  if (FStarterList) {
    const auto& all = TCatalogue::Demo().Resources();
    // A handful of resources, two of them with news waiting.
    for (int i : {0, 5, 3, 1, 2, 11, 4, 8}) user.follows.append(all[i].rid);
    user.updates.insert(all[5].rid, 2);
    user.updates.insert(all[1].rid, 1);
  }
  return *data.users.insert(name, user);
}

// The file is rewritten too, so every stored user is lost.
void TServiceState::Reset() {
  std::lock_guard<std::mutex> lock(FMutex);
  FData = Initial();
  SaveLocked();
}

// Runs from the constructor without the lock, before other threads can reach the object. Missing
// fields read as empty strings or 0. Bindings come only from the file, so a file without
// "bindings" leaves the list empty rather than seeded.
void TServiceState::Load() {
  if (FFile.isEmpty()) return;
  QFile file(FFile);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
  // A valid but empty object also keeps the initial data.
  if (root.isEmpty()) return;  // a broken file starts afresh
  TStateData data;
  const QJsonObject users = root.value("users").toObject();
  for (auto it = users.begin(); it != users.end(); ++it) {
    const QJsonObject u = it.value().toObject();
    TUserState user;
    for (const auto& v : u.value("follows").toArray()) user.follows.append(v.toString());
    const QJsonObject updates = u.value("updates").toObject();
    for (auto up = updates.begin(); up != updates.end(); ++up)
      user.updates.insert(up.key(), up.value().toInt());
    for (const auto& v : u.value("history").toArray()) {
      const QJsonObject p = v.toObject();
      user.history.append({p.value("rid").toString(), p.value("episode").toString(),
                           p.value("minEpisode").toString(), p.value("duration").toString(),
                           p.value("site").toString(), p.value("dateCreated").toString()});
    }
    data.users.insert(it.key(), user);
  }
  for (const auto& v : root.value("bindings").toArray()) {
    const QJsonObject b = v.toObject();
    data.bindings.append(
        {b.value("idstr").toString(), b.value("source").toString(), b.value("nickname").toString()});
  }
  FData = data;
}

// The caller must hold FMutex. QSaveFile swaps the new file in only on commit, so a failed write
// leaves the old file in place; failures are not reported.
void TServiceState::SaveLocked() const {
  if (FFile.isEmpty()) return;
  QJsonObject users;
  for (auto it = FData.users.begin(); it != FData.users.end(); ++it) {
    QJsonObject updates;
    for (auto up = it->updates.begin(); up != it->updates.end(); ++up) updates.insert(up.key(), up.value());
    QJsonArray history;
    for (const TProgress& p : it->history)
      history.append(QJsonObject{{"rid", p.rid},
                                 {"episode", p.episode},
                                 {"minEpisode", p.minEpisode},
                                 {"duration", p.duration},
                                 {"site", p.site},
                                 {"dateCreated", p.dateCreated}});
    users.insert(it.key(), QJsonObject{{"follows", QJsonArray::fromStringList(it->follows)},
                                       {"updates", updates},
                                       {"history", history}});
  }
  QJsonArray bindings;
  for (const TBinding& b : FData.bindings)
    bindings.append(QJsonObject{{"idstr", b.idstr}, {"source", b.source}, {"nickname", b.nickname}});
  QSaveFile file(FFile);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(QJsonObject{{"users", users}, {"bindings", bindings}}).toJson());
  (void)file.commit();
}

}  // namespace zefo::refsvc
