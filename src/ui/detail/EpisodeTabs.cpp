#include "ui/detail/EpisodeTabs.h"

#include <QStringList>

#include "data/episodes/EpisodeManager.h"
#include "data/episodes/EpisodePager.h"

namespace zefo {

bool IsNumberedByMiddleKey(const IEpisodeMgr& mgr) {
  const int count = mgr.GetEpCount();
  return count > 0 && mgr.GetEpByIdx(count / 2).size() <= 5;
}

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
    if (!eps.isEmpty()) tabs.push_back({i, pager.GetPageFirst(), pager.GetPageLast()});
  }
  pager.SetPageIdx(remembered);
  return tabs;
}

void OpenLastPlayedPage(const IEpisodeMgr& mgr, TPager& pager, const QString& lastPlayed) {
  bool ok = false;
  const qint64 number = lastPlayed.toLongLong(&ok);
  if (ok && number >= 1 && mgr.FindEp(lastPlayed) >= 0 && pager.GetPageLength() > 0) {
    const qint64 page = (TPager::PagePosition(number) - 1) / pager.GetPageLength();
    if (page < pager.GetPageCount()) pager.SetPageIdx(int(page));  // the pager refuses it otherwise
  }
  if (pager.GetPageIdx() < 0) pager.SetPageIdx(0);
}

std::vector<int> YearTabs(const TDatePager& pager) {
  std::vector<int> years;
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
  if (pager.Year != year) pager.Month = 0;
  pager.Year = year;
  if (pager.Month == 0) {
    const std::vector<int> months = MonthTabs(pager);
    if (!months.empty()) pager.Month = months.front();
  }
}

}  // namespace zefo
