#include "ui/detail/PlayRules.h"

#include "data/episodes/EpisodeManager.h"

namespace zefo {
namespace {

// The index of the last key that begins with `prefix`; -1 without one.
int LastPrefixIndex(const IEpisodeMgr& mgr, const QString& prefix) {
  int found = -1;
  for (int i = 0; i < mgr.GetEpCount(); ++i)
    if (mgr.GetEpByIdx(i).startsWith(prefix, Qt::CaseSensitive)) found = i;
  return found;
}

}  // namespace

QString MatchEpisode(const IEpisodeMgr& mgr, const QString& episode) {
  if (mgr.HasEpisode(episode)) return episode;
  const int i = LastPrefixIndex(mgr, episode);
  return i >= 0 ? mgr.GetEpByIdx(i) : episode;
}

QString NextEpisode(const IEpisodeMgr& mgr, const QString& episode) {
  int i = mgr.FindEp(episode);
  if (i < 0 && !mgr.HasEpisode(episode)) i = LastPrefixIndex(mgr, episode);
  if (i < 0) i = mgr.GetEpCount() - 1;
  const QString next = mgr.GetEpByIdx(i + 1);
  return next.isEmpty() ? episode : next;
}

}  // namespace zefo
