#include "ui/detail/PlayRules.h"

#include "data/episodes/EpisodeManager.h"

namespace zefo {
namespace {

// A key of the episode itself when the show comes in parts: its number
// followed by the 4 part and 5 duration digits.
bool IsPartOf(const QString& key, const QString& episode) {
  if (key.size() != episode.size() + 9 || !key.startsWith(episode, Qt::CaseSensitive)) return false;
  for (const QChar c : key)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// The index of the last key that begins with `prefix`; -1 without one. In a
// show in parts the parts of the episode itself come first: episode 1 must
// not match the parts of episode 19 ("19" "0002" "01440").
int LastPrefixIndex(const IEpisodeMgr& mgr, const QString& prefix) {
  int found = -1, part = -1;
  for (int i = 0; i < mgr.GetEpCount(); ++i) {
    const QString key = mgr.GetEpByIdx(i);
    if (!key.startsWith(prefix, Qt::CaseSensitive)) continue;
    found = i;
    if (IsPartOf(key, prefix)) part = i;
  }
  return part >= 0 ? part : found;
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

QString NextEpisodeSite(const IEpisodeMgr& mgr, const QString& next, const QString& site) {
  if (site.isEmpty()) return QString();
  const IItemInfoPtr item = mgr.GetEp(next, site);  // another site's entry when `site` has none
  return item && item->GetsourceOfSite() == site ? site : QString();
}

}  // namespace zefo
