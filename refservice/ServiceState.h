#pragma once
// What the service remembers: per user (keyed by the "username" header) the
// follow list, unread update counts and viewing history, and the provider
// accounts bound to service accounts. In memory; with a data folder also in
// a JSON file, rewritten after every change so a restart keeps it.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <mutex>

namespace zefo::refsvc {

struct TProgress {
  QString rid, episode, minEpisode, duration, site, dateCreated;
};

struct TUserState {
  QStringList follows;          // resource ids, in the order followed
  QHash<QString, int> updates;  // rid -> episodes not yet looked at
  QList<TProgress> history;     // newest first
};

struct TBinding {
  QString idstr;     // provider account id
  QString source;    // "TENCENT" or "SINA"
  QString nickname;  // service login name
};

struct TStateData {
  QMap<QString, TUserState> users;
  QList<TBinding> bindings;
};

class TServiceState {
 public:
  // `file` may be empty (memory only). New users start with the starter
  // follow list unless `starterList` is false.
  TServiceState(QString file, bool starterList);

  // Runs `f` on the data under the lock; `f` returns whether it changed
  // anything, which then goes to the file.
  template <class F>
  void Change(F&& f) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (f(FData)) SaveLocked();
  }

  // The state of a user, created on first use.
  TUserState& User(TStateData& data, const QString& name) const;
  void Reset();

  static TStateData Initial();

 private:
  void Load();
  void SaveLocked() const;

  QString FFile;
  bool FStarterList;
  std::mutex FMutex;
  TStateData FData;
};

}  // namespace zefo::refsvc
