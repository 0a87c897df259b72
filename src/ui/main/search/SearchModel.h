// The search panel's filter over the user's resources: each resource's
// upper-cased name and both pinyin forms are computed once, when it enters, so
// a keystroke only compares texts.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace zefo {

struct TSearchEntry {
  QString id;
  QString upperName;
  QString initials;   // ToPinyin(name, Initials)
  QString syllables;  // ToPinyin(name, Syllables)
};

// What the library is asked to search for the text typed, given the names of
// the shows found for it (top first). The library finds the shows whose name
// holds one keyword, and knows nothing of pinyin; so:
// - nothing found, or a found name holding the text itself: the text;
// - else the longest part every found name holds, when it has two or more
//   characters (the name itself when one show was found): the library then
//   finds all of them;
// - else the first name.
// Names longer than kLongestCommonName characters are never searched for a
// common part (the first name stands), so a click never waits.
inline constexpr qsizetype kLongestCommonName = 100;
QString LibraryKeyword(const QString& text, const QStringList& found);

class TSearchModel {
 public:
  // A resource enters once: false (and nothing changes) when its id is there
  // already. Its upper-cased name and both pinyin forms are computed here.
  bool Add(const QString& id, const QString& name);
  bool Has(const QString& id) const;
  int Count() const;
  const TSearchEntry& Entry(int index) const;  // in the order added
  void Clear();

  // The indices of the entries the text finds, in the order added: all for an
  // empty text; else those whose upper-cased name, initials or syllables hold
  // the upper-cased text. Any text returns at once: one longer than every
  // entry's forms finds nothing without a comparison.
  std::vector<int> Filter(const QString& text) const;

 private:
  // One entry's forms, each checked on its own (a text the forms' joint
  // cannot be searched for).
  bool Holds(const TSearchEntry& entry, const QString& keyword) const;

  std::vector<TSearchEntry> FEntries;
  QHash<QString, int> FIndexById;
  qsizetype FLongestForm = 0;
  // Every entry's three forms one after the other, each closed by a
  // separator no keyword holds, so a keystroke searches one text instead of
  // three per entry; FStarts[i] is where entry i's forms begin.
  QString FJoined;
  std::vector<qsizetype> FStarts;
};

}  // namespace zefo
