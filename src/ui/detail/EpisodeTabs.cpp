/*
 * Turns an episode manager's keys into what the tabs and grids show: page tabs through TPager,
 * year and month tabs through TDatePager, and per-page or whole-show episode cells. PageTabs and
 * MonthTabs step the pager through each page or month and then restore the remembered value.
 * Numbered keys are ordered by the pager's episode position, and keys that share a position get
 * part suffixes.
 */
#include "ui/detail/EpisodeTabs.h"

#include <QStringList>
#include <algorithm>
#include <optional>

#include "data/episodes/EpisodeManager.h"
#include "data/episodes/EpisodePager.h"

namespace zefo {

bool IsNumberedByMiddleKey(const IEpisodeMgr& mgr) {
  const int count = mgr.GetEpCount();
  // Judges by the key at the middle index: five characters or fewer counts as numbered; no keys
  // counts as not numbered.
  return count > 0 && mgr.GetEpByIdx(count / 2).size() <= 5;
}

// A largest number of 500 gives 50 per page, 800 gives 100, 1500 gives 200.
int PageLengthFor(qint64 largestNumber) {
  if (largestNumber <= 500) return 50;
  if (largestNumber <= 1000) return 100;
  return 200;
}

std::vector<TPageTab> PageTabs(TPager& pager) {
  pager.SetPageLength(PageLengthFor(pager.GetMax()));
  const int remembered = pager.GetPageIdx();
  std::vector<TPageTab> tabs;
  for (int i = 0; i < pager.GetPageCount(); ++i) {
    pager.SetPageIdx(i);
    QStringList eps;
    pager.QueryCurEps(eps);
    // Pages without episodes get no tab, so tab indices can skip numbers.
    if (!eps.isEmpty()) tabs.push_back({i, pager.GetPageFirst(), pager.GetPageLast()});
  }
  pager.SetPageIdx(remembered);
  return tabs;
}

void OpenLastPlayedPage(const IEpisodeMgr& mgr, TPager& pager, const QString& lastPlayed) {
  bool ok = false;
  const qint64 number = lastPlayed.toLongLong(&ok);
  // Only a positive numeric key that the manager finds moves the page: position 120 with 50 per
  // page gives (120-1)/50 = page 2.
  if (ok && number >= 1 && mgr.FindEp(lastPlayed) >= 0 && pager.GetPageLength() > 0) {
    const qint64 page = (TPager::PagePosition(number) - 1) / pager.GetPageLength();
    if (page < pager.GetPageCount()) pager.SetPageIdx(int(page));  // the pager refuses it otherwise
  }
  // An index still negative falls back to the first page.
  if (pager.GetPageIdx() < 0) pager.SetPageIdx(0);
}

std::vector<int> YearTabs(const TDatePager& pager) {
  std::vector<int> years;
  // A maximum year of 0 means no dated episodes and no tabs; years run newest first.
  if (pager.GetMaxYear() == 0) return years;
  for (int y = pager.GetMaxYear(); y >= pager.GetMinYear(); --y) years.push_back(y);
  return years;
}

std::vector<int> MonthTabs(TDatePager& pager) {
  const int remembered = pager.Month;
  std::vector<int> months;
  for (int m = 12; m >= 1; --m) {
    pager.Month = m;
    QStringList eps;
    pager.QueryCurEps(eps);
    if (!eps.isEmpty()) months.push_back(m);
  }
  pager.Month = remembered;
  return months;
}

void ChooseYear(TDatePager& pager, int year) {
  // A new year forgets the month and takes the latest month with episodes; choosing the same year
  // again keeps a month already set.
  if (pager.Year != year) pager.Month = 0;
  pager.Year = year;
  if (pager.Month == 0) {
    const std::vector<int> months = MonthTabs(pager);
    if (!months.empty()) pager.Month = months.front();
  }
}

namespace {

// The sub-episode and duration digits a key may carry (4 + 5).
constexpr qint64 kPartScale = 100000;
constexpr qint64 kPartCount = 10000;
// Numbers at or above this scale carry part digits.
constexpr qint64 kEpisodeScale = kPartScale * kPartCount;

struct TNumbered {
  TEpisodeCell cell;
  qint64 number = 0;    // the key as a number
  qint64 position = 0;  // the episode number it counts by
};

std::optional<qint64> KeyNumber(const QString& key) {
  bool ok = false;
  const qint64 n = key.toLongLong(&ok);  // parsed as the pager parses it
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Below the scale the part is 0; above it, the four digits over the lowest five: 1000300000 gives
// 3.
qint64 PartOf(qint64 number) { return number >= kEpisodeScale ? (number / kPartScale) % kPartCount : 0; }

TEpisodeCell Cell(const IEpisodeMgr& mgr, const QString& key) {
  const IItemInfoPtr item = mgr.GetEp(key, QString());
  const QString episode = item ? item->GetDisplayedep() : key;
  return {key, episode, episode};
}

// Sorts by episode and part, and marks the parts of episodes with several keys.
void OrderAndMark(std::vector<TNumbered>& eps) {
  // Stable, so keys equal in position and number keep the manager's order.
  std::stable_sort(eps.begin(), eps.end(), [](const TNumbered& a, const TNumbered& b) {
    return a.position != b.position ? a.position < b.position : a.number < b.number;
  });
  for (size_t first = 0; first < eps.size();) {
    size_t end = first + 1;
    while (end < eps.size() && eps[end].position == eps[first].position) ++end;
    if (end - first > 1) {
      bool repeats = false;
      // If two neighbouring keys share a part number, including 0, the parts are instead numbered
      // 1, 2, 3 in sorted order.
      for (size_t i = first + 1; i < end; ++i) repeats |= PartOf(eps[i].number) == PartOf(eps[i - 1].number);
      for (size_t i = first; i < end; ++i) {
        TEpisodeCell& c = eps[i].cell;
        const qint64 part = repeats ? qint64(i - first + 1) : PartOf(eps[i].number);
        // Part 0 leaves the text as the plain episode; otherwise episode 12 with part 2 reads
        // "12-2".
        if (part > 0) c.text = c.episode + QLatin1Char('-') + QString::number(part);
      }
    }
    first = end;
  }
}

std::vector<TEpisodeCell> Cells(std::vector<TNumbered>&& eps, std::vector<TEpisodeCell>&& others) {
  OrderAndMark(eps);
  std::vector<TEpisodeCell> cells;
  cells.reserve(eps.size() + others.size());
  for (TNumbered& e : eps) cells.push_back(std::move(e.cell));
  for (TEpisodeCell& c : others) cells.push_back(std::move(c));
  return cells;
}

}  // namespace

std::vector<TEpisodeCell> PageEpisodes(const IEpisodeMgr& mgr, const TPager& pager) {
  std::vector<TNumbered> eps;
  // With no page chosen there are no cells.
  if (pager.GetPageIdx() < 0) return {};
  const qint64 first = pager.GetPageFirst(), last = pager.GetPageLast();
  for (int i = 0; i < mgr.GetEpCount(); ++i) {
    const QString key = mgr.GetEpByIdx(i);
    const std::optional<qint64> n = KeyNumber(key);
    if (!n) continue;
    const qint64 position = TPager::PagePosition(*n);
    // Keeps numeric keys whose position falls within the page's first to last range and that the
    // manager holds.
    if (position < first || position > last || !mgr.HasEpisode(key)) continue;
    eps.push_back({Cell(mgr, key), *n, position});
  }
  return Cells(std::move(eps), {});
}

std::vector<TEpisodeCell> SelectorEpisodes(const IEpisodeMgr& mgr) {
  std::vector<TNumbered> eps;
  std::vector<TEpisodeCell> others;
  for (int i = 0; i < mgr.GetEpCount(); ++i) {
    const QString key = mgr.GetEpByIdx(i);
    if (!mgr.HasEpisode(key)) continue;
    if (const std::optional<qint64> n = KeyNumber(key))
      eps.push_back({Cell(mgr, key), *n, TPager::PagePosition(*n)});
    else
      others.push_back(Cell(mgr, key));
  }
  // Keys that are not numbers follow the numbered ones, in the manager's order.
  return Cells(std::move(eps), std::move(others));
}

}  // namespace zefo
