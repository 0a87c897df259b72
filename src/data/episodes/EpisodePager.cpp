/*
 * Turns episode keys into sorted 64-bit numbers and picks the ones on the current page.
 * TPagerBase::LoadAllEp clears the keys and parses each one through AddKey, which skips repeated
 * texts and non-numbers. It then sorts the numbers and drops repeats. TPager takes FMax from the
 * largest page position and selects numbers whose position lies in the current page's range.
 * TDatePager finds the earliest and latest dates and selects numbers by a year-and-month text
 * prefix. Reset empties the keys and each subclass's own page state.
 */
#include "data/episodes/EpisodePager.h"

#include <algorithm>
#include <limits>

#include "shell/CommonLog.h"

namespace zefo {

namespace {
// MakeEpisodeKey appends 4 sub-episode and 5 duration digits.
constexpr int64_t kSubEpisodeScale = 1000000000LL;

// Reads count decimal digits starting at from into an int, and gives nothing on any non-digit; the
// caller keeps from + count within the key. Example: Digits("20240315", 4, 2) gives 3.
std::optional<int> Digits(const QString& key, qsizetype from, qsizetype count) {
  int value = 0;
  for (qsizetype i = from; i < from + count; ++i) {
    const ushort c = key[i].unicode();
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

std::optional<QDate> DateKeyToDate(const QString& key) {
  if (key.size() < 8) return std::nullopt;
  const auto year = Digits(key, 0, 4), month = Digits(key, 4, 2), day = Digits(key, 6, 2);
  if (!year || !month || !day) return std::nullopt;
  // QDate rejects impossible dates such as month 13 or February 30, so the isValid test turns them
  // into nothing.
  const QDate date(*year, *month, *day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

bool IsDateKey(const QString& key) { return key.size() >= 8 && DateKeyToDate(key).has_value(); }

void TPagerBase::SortEps() { std::sort(FEps.begin(), FEps.end()); }

void TPagerBase::AddKey(const QString& key) {
  // FEpDic holds key texts, not numbers, so "5" and "05" both pass here and give the same number;
  // LoadAllEp removes that repeat after sorting.
  if (FEpDic.contains(key)) return;
  bool ok = false;
  const qlonglong number = key.toLongLong(&ok);
  if (!ok) {
    LogMedium(QStringLiteral("TPagerBase.LoadAllEp: not a number: %1").arg(key.left(64)));
    return;
  }
  FEpDic.insert(key);
  FEps.push_back(number);  // duplicates of a number go at the end of the load
}

void TPagerBase::ClearKeys() {
  FEpDic.clear();
  FEps.clear();
}

void TPagerBase::LoadAllEp(const QStringList& keys) {
  ClearKeys();
  for (const QString& key : keys) AddKey(key);
  SortEps();
  FEps.erase(std::unique(FEps.begin(), FEps.end()), FEps.end());
}

void TPagerBase::Reset() { ClearKeys(); }

int64_t TPager::PagePosition(int64_t number) {
  // Example: 5000200000 (episode 5, part 0002, duration 00000) gives 5000200000 / 1000000000 = 5;
  // numbers below 10^9 are returned unchanged.
  return number >= kSubEpisodeScale ? number / kSubEpisodeScale : number;
}

void TPager::LoadAllEp(const QStringList& keys) {
  TPagerBase::LoadAllEp(keys);
  int64_t largest = 0;
  for (const int64_t n : FEps) largest = std::max(largest, PagePosition(n));
  // Clamped so that a huge episode part cannot overflow the 32-bit FMax.
  FMax = int32_t(std::min<int64_t>(largest, std::numeric_limits<int32_t>::max()));
}

void TPager::CalcPage(int32_t& FirstIdx, int32_t& LastIdx) const {
  // In 64 bits: a large index times the length must not wrap.
  const int64_t first = int64_t(FPageIdx) * FPageLength + 1;
  // Example: page index 1, length 50, FMax 72 gives first 51 and last min(72, 100) = 72.
  const int64_t last = std::min<int64_t>(FMax, (int64_t(FPageIdx) + 1) * FPageLength);
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  FirstIdx = int32_t(std::clamp(first, lo, hi));
  LastIdx = int32_t(std::clamp(last, lo, hi));
}

int32_t TPager::GetPageFirst() const {
  int32_t first = 0, last = 0;
  CalcPage(first, last);
  return first;
}

int32_t TPager::GetPageLast() const {
  int32_t first = 0, last = 0;
  CalcPage(first, last);
  return last;
}

int32_t TPager::GetPageCount() const {
  if (FPageLength <= 0 || FMax <= 0) return 0;
  // Ceiling division: FMax 72 with length 50 gives (72 + 49) / 50 = 2 pages.
  return int32_t((int64_t(FMax) + FPageLength - 1) / FPageLength);
}

void TPager::SetPageIdx(int32_t index) {
  // The count is never negative, so a negative index always passes; Reset relies on this to store
  // -1.
  if (index < GetPageCount()) FPageIdx = index;
}

void TPager::QueryCurEps(QStringList& list) const {
  list.clear();
  int32_t first = 0, last = 0;
  CalcPage(first, last);
  for (const int64_t n : FEps) {
    const int64_t position = PagePosition(n);
    if (position >= first && position <= last) list.append(QString::number(n));
  }
}

void TPager::Reset() {
  TPagerBase::Reset();
  SetPageIdx(-1);
}

void TDatePager::LoadAllEp(const QStringList& keys) {
  TPagerBase::LoadAllEp(keys);
  // The earliest and latest date, not the dates of the smallest and largest
  // numbers: a date with sub-episode digits is a larger number than any
  // plain date, whatever its day.
  QDate first, last;
  for (const int64_t n : FEps) {
    // Only the first 8 digits are read, so a number with sub-episode digits counts by its date
    // part; numbers shorter than 8 digits are skipped.
    const auto date = DateKeyToDate(QString::number(n));
    if (!date) continue;
    if (!first.isValid() || *date < first) first = *date;
    if (!last.isValid() || *date > last) last = *date;
  }
  if (first.isValid()) {
    FMin = first;
    FMax = last;
  }
}

void TDatePager::QueryCurEps(QStringList& list) const {
  list.clear();
  // Example: Year 2024 and Month 3 give the prefix "202403", which matches both plain dates and
  // dates with sub-episode digits in that month.
  const QString prefix = QString::asprintf("%d%.2d", int(Year), int(Month));
  for (const int64_t n : FEps) {
    const QString text = QString::number(n);
    if (text.startsWith(prefix, Qt::CaseSensitive)) list.append(text);
  }
}

void TDatePager::Reset() {
  TPagerBase::Reset();
  Month = 0;
  Year = 0;
  FMax = QDate();
  FMin = QDate();
}

}  // namespace zefo
