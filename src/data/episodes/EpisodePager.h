#pragma once
// Paging of episode keys for the detail window: numbered resources by ranges
// of episode numbers, dated resources by year and month.

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace zefo {

// Year from characters 1-4, month from 5-6, day from 7-8 (digits only);
// nothing when they are not digits or form no valid date.
std::optional<QDate> DateKeyToDate(const QString& key);
// At least 8 characters whose first 8 form a date; later characters (the
// sub-episode and duration digits of a key) do not matter.
bool IsDateKey(const QString& key);

class TPagerBase {
 public:
  virtual ~TPagerBase() = default;

  virtual void SortEps();
  virtual void QueryCurEps(QStringList& list) const = 0;
  // Afterwards the distinct numbers of the keys in ascending order. A key
  // that is not a decimal integer of 64 bits is left out (logged).
  virtual void LoadAllEp(const QStringList& keys);
  virtual void Reset();

  const std::vector<int64_t>& Eps() const { return FEps; }

 protected:
  void AddKey(const QString& key);
  void ClearKeys();

  std::vector<int64_t> FEps;
  QSet<QString> FEpDic;
};

// Numbered episodes. Page k covers the numbers k*length+1 to (k+1)*length,
// and the last page ends at the largest number.
//
// Numbers of ten or more digits are numbered keys that carry the 4
// sub-episode and 5 duration digits: they are paged by their episode part
// (the number without its last 9 digits), so episode 5 part 2 ("5" "0002"
// "00000") sits on the page of episode 5 and never stretches the page count
// or wraps past 32 bits.
class TPager : public TPagerBase {
 public:
  void LoadAllEp(const QStringList& keys) override;
  void QueryCurEps(QStringList& list) const override;
  void Reset() override;

  void CalcPage(int32_t& FirstIdx, int32_t& LastIdx) const;
  int32_t GetPageFirst() const;
  int32_t GetPageLast() const;
  int32_t GetPageCount() const;
  // Kept only when below GetPageCount; a negative index is always kept.
  void SetPageIdx(int32_t index);
  void SetPageLength(int32_t length) { FPageLength = length; }
  void SetTotal(int32_t total) { FMax = total; }

  int32_t GetPageIdx() const { return FPageIdx; }
  int32_t GetPageLength() const { return FPageLength; }
  int32_t GetMax() const { return FMax; }

  // The episode number a loaded number is paged by (see above).
  static int64_t PagePosition(int64_t number);

 private:
  int32_t FMax = 0;
  int32_t FPageIdx = -1;
  int32_t FPageLength = 0;
};

// Dated episodes, chosen by Year and Month.
class TDatePager : public TPagerBase {
 public:
  // FMin and FMax become the earliest and the latest date among the date
  // keys; a load without any date key keeps them.
  void LoadAllEp(const QStringList& keys) override;
  // Every number whose text begins with "%d%.2d" of Year and Month.
  void QueryCurEps(QStringList& list) const override;
  void Reset() override;

  QDate GetMaxDate() const { return FMax; }
  QDate GetMinDate() const { return FMin; }
  // 0 until a load found a date key (or after Reset); a load without any
  // keeps the values of the one before.
  int GetMaxYear() const { return FMax.isValid() ? FMax.year() : 0; }
  int GetMinYear() const { return FMin.isValid() ? FMin.year() : 0; }

  int32_t Year = 0;
  int32_t Month = 0;

 private:
  QDate FMin;
  QDate FMax;
};

}  // namespace zefo
