#pragma once
// The unread counts the user has already been told about, per followed
// show, kept in the settings file under the login name so that the next run
// knows them: after a restart only what arrived since the last run pops up,
// and on a first start the list the service hands out unasked pops up not
// at all.

#include <QHash>
#include <QString>

namespace zefo {

class TIniHelper;

class TSeenUpdates {
 public:
  explicit TSeenUpdates(TIniHelper& ini) : FIni(ini) {}

  // The counts stored for a login name (none when it never ran here).
  void Load(const QString& loginName);
  // Nothing stored for the login name yet: its first start.
  bool FirstStart() const { return FFirstStart; }
  // A count above the one already told about (0 for a show unknown here).
  bool Raised(const QString& id, int count) const { return count > FCounts.value(id, 0); }
  // The user has been told about this count (0: read, nothing to keep).
  void Set(const QString& id, int count);
  void Remove(const QString& id);
  // The service's follow list with its counts, before it is shown. On a
  // first start every count counts as told (the service chose that list,
  // not the user), and the start is first no more. Later, shows no longer
  // followed are forgotten and a count that fell (read elsewhere) is taken
  // as told, so that its next rise pops up.
  void TakeList(const QHash<QString, int>& counts);
  // Writes what changed since the last Store (and a first start's empty
  // list, so the next start is no first one). False when the file could
  // not be written; the counts stay for the next try.
  bool Store();
  void Forget();

  // The stored text of the counts, and back; a malformed pair is skipped.
  static QString Format(const QHash<QString, int>& counts);
  static QHash<QString, int> Parse(const QString& text);

 private:
  TIniHelper& FIni;
  QString FLoginName;
  bool FLoaded = false;
  bool FFirstStart = false;
  bool FDirty = false;
  QHash<QString, int> FCounts;
};

}  // namespace zefo
