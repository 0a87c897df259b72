/*
 * Implements the resource record's derived values, its copying, and the episode key and its order.
 * The update-time key and the summary are worked out from public fields when asked for.
 */
#include "data/ResourceInfo.h"

#include "shell/Defines.h"

namespace zefo {

qint64 TResourceInfo::GetUpdateTimeKey() const {
  // FstrUpdateTime is public and may be written directly, so the cached key is checked against the
  // text it was worked out from.
  if (!FKeyKnown || FKeyText != FstrUpdateTime) {
    FKey = UpdateTimeKey(FstrUpdateTime);
    FKeyText = FstrUpdateTime;
    FKeyKnown = true;
  }
  return FKey;
}

QString TResourceInfo::GetSummary() const {
  // A set FstrSummary wins; otherwise the UTF-8 bytes are decoded again on each call.
  return FstrSummary.isEmpty() && !FSummaryUtf8.isEmpty() ? QString::fromUtf8(FSummaryUtf8) : FstrSummary;
}

QByteArray TResourceInfo::GetSummaryUtf8() const {
  return FstrSummary.isEmpty() ? FSummaryUtf8 : FstrSummary.toUtf8();
}

void TResourceInfo::Assign(const IIDElement& other) {
  if (const auto* info = dynamic_cast<const IResourceInfo*>(&other)) Assign(*info);
}

void TResourceInfo::Assign(const IResourceInfo& other) {
  FdwResID = other.GetResID();
  FCategory = other.GetCategory();
  FstrResName = other.GetResName();
  FdwTotalepisode = other.GetTotalEpisode();
  FdwCurentepisode = other.GetCurrentEpisode();
  FstrUpdateTime = other.GetUpdateTime();
  FstrPoster = other.GetPoster();
  // A record refreshed from the service keeps the poster it found on disk.
  const QString file = other.GetPosterFile();
  if (!file.isEmpty()) FstrLocalPic = file;
  // Copying the raw fields leaves a summary still held as bytes undecoded. From another kind of
  // record the text is taken and the old bytes are cleared.
  if (const auto* record = dynamic_cast<const TResourceInfo*>(&other)) {
    // As it is kept, unread.
    FstrSummary = record->FstrSummary;
    FSummaryUtf8 = record->FSummaryUtf8;
  } else {
    FstrSummary = other.GetSummary();
    FSummaryUtf8.clear();
  }
  FstrStatus = other.GetStatus();
  FnYear = other.GetYear();
  FUpdateCount = other.GetUpdateCount();
  FPlayStatus = other.GetPlayStatus();
  FLastPlayedEp = other.GetLastPlayedEp();
}

QString TItemInfo::Getepisode() const { return MakeEpisodeKey(episode, min, duration); }

QString MakeEpisodeKey(const QString& episode, const QString& min, const QString& duration) {
  const bool bothZero = min == QLatin1String("0") && duration == QLatin1String("0");
  if (bothZero || (min.isEmpty() && duration.isEmpty())) return episode;
  // Episode "12", min "1" and duration "45" give "1200010045". With min empty and duration "30",
  // the key is "1200000030".
  return episode + min.rightJustified(4, QLatin1Char('0')) + duration.rightJustified(5, QLatin1Char('0'));
}

namespace {
inline ushort KeyChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'a' && u <= 'z') ? ushort(u - ('a' - 'A')) : u;
}
}  // namespace

int CompareEpisodeKeys(const QString& left, const QString& right) {
  // Length decides first: "9" against "10" returns 1 - 2 = -1. Keys of equal length compare UTF-16
  // code units, with only a-z folded to upper case.
  if (left.size() != right.size()) return int(left.size() - right.size());
  for (qsizetype i = 0; i < left.size(); ++i) {
    const ushort l = KeyChar(left[i]), r = KeyChar(right[i]);
    if (l != r) return int(l) - int(r);
  }
  return 0;
}

}  // namespace zefo
