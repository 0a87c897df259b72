#pragma once
// Which episode a play request means, and a play request kept until the
// episodes are ready.

#include <QString>

namespace zefo {

class IEpisodeMgr;

// A play asked for before the episodes were ready; a later one replaces it.
struct TPendingPlay {
  bool Pending = false;
  QString ep;
  QString site;
  bool Next = false;
};

// The key `episode` stands for: itself when the manager has it, else the
// last key in the manager's order that begins with it (episode "12" of a
// show with keys "1201" and "1202" is "1202"), else itself. In a show in
// parts only the parts of that very episode count when it has any.
QString MatchEpisode(const IEpisodeMgr& mgr, const QString& episode);

// The key after `episode` in the manager's order (an unknown key counts as
// the last key that begins with it, or as the last key); `episode` itself
// when nothing follows, so the last episode is played again.
QString NextEpisode(const IEpisodeMgr& mgr, const QString& episode);

// The site to play `next` on after the episode before it played on `site`:
// that site when it carries `next`, so a series goes on where the user
// watches it; else empty (the first site the manager has for `next`).
QString NextEpisodeSite(const IEpisodeMgr& mgr, const QString& next, const QString& site);

}  // namespace zefo
