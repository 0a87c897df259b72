#pragma once
// The detail window's tabs: pages of a numbered show, years and months of a
// dated one, and which of them opens.

#include <QString>
#include <vector>

namespace zefo {

class IEpisodeMgr;
class TDatePager;
class TPager;

// A show is numbered when its middle episode key has at most 5 characters.
bool IsNumberedByMiddleKey(const IEpisodeMgr& mgr);

// Episodes per page by the largest episode number: 50 up to 500, 100 up to
// 1000, 200 above.
int PageLengthFor(qint64 largestNumber);

struct TPageTab {
  int index = 0;  // page index
  int first = 0;  // first and last number of the page, as the tab reads
  int last = 0;
};
// Sets the page length from the loaded episodes and lists the pages that
// have episodes; the pager's page index is left as it was.
std::vector<TPageTab> PageTabs(TPager& pager);

// Turns to the page holding the last played episode, (number - 1) / page
// length, when the manager has it; the first page when no page is open.
void OpenLastPlayedPage(const IEpisodeMgr& mgr, TPager& pager, const QString& lastPlayed);

// Every year from the latest to the earliest, with episodes or not.
std::vector<int> YearTabs(const TDatePager& pager);
// The months of the pager's year that have episodes, December first; the
// pager's month is left as it was.
std::vector<int> MonthTabs(TDatePager& pager);
// Choosing `year`: a change of year forgets the month, and without a month
// the latest month with episodes is taken (0 when the year has none).
void ChooseYear(TDatePager& pager, int year);

// One label of a numbered show: in the episode grid or in the play panel's
// episode selector.
struct TEpisodeCell {
  QString key;      // the episode key the label plays
  QString episode;  // the episode's displayed text
  QString text;     // what the label reads
};
// The episodes of the pager's current page that the manager has entries for
// (none while no page is open). Every key is a label of its own, so an
// episode that comes in parts (keys with sub-episode and duration digits)
// has one per part. Order: by episode number, then part. A label reads the
// episode's displayed text; where one episode has several keys, "-" and the
// part number follow ("1-1", "1-2"; a key without part digits reads the bare
// text), or "-" and the position within the episode when part numbers repeat
// (the same part with two lengths), so no two labels of an episode read alike.
std::vector<TEpisodeCell> PageEpisodes(const IEpisodeMgr& mgr, const TPager& pager);
// Every episode the manager has entries for, numbered and labelled as on the
// grid; keys that are not numbers come last, in the manager's order, under
// their displayed text.
std::vector<TEpisodeCell> SelectorEpisodes(const IEpisodeMgr& mgr);

}  // namespace zefo
