/*
 * Builds a fixed demo catalogue of 44 resources from small string tables and each resource's
 * index, dated against a fixed "today" so every run gives the same replies. Demo builds the
 * catalogue once, on first use, and callers look resources up with Find. EpisodesOnSite trims a
 * resource's episode list by the site's position in its site list. The static helpers turn a
 * resource or an episode into reply JSON, with titles, video URLs and poster URLs built under the
 * caller's base address.
 */
#include "Catalogue.h"

#include <QDate>
#include <algorithm>

namespace zefo::refsvc {
namespace {

// Resource i gets rid 10001 + i, so the rids run from 10001 to 10044.
constexpr int kResourceCount = 44;

// Sites in the order resources pick them; page-mode sites are mixed in.
const char* const kSites[] = {"YOUKU", "QQ",   "SOHU", "QIYI",     "LETV", "TUDOU", "BILIBILI", "PPTV", "56",
                              "CNTV",  "WASU", "XL",   "FUNSHION", "KU6",  "SINA",  "IFENG",    "PPS"};
// Site choices wrap modulo this count, so a resource starting near the end of the table continues
// from "YOUKU".
constexpr int kSiteCount = sizeof(kSites) / sizeof(kSites[0]);

const char* const kNameHeads[] = {"青云", "长安", "锦绣", "星河", "风起", "山海", "大唐", "江湖",
                                  "明月", "少年", "南风", "天下", "花开", "云中", "烟雨", "紫禁",
                                  "白夜", "盛世", "逐梦", "北辰", "千秋", "凌霄"};
const char* const kNameTails[] = {"传", "志", "录", "歌", "令", "纪", "谣", "赋", "行", "记", "吟"};
const char* const kRegions[] = {"内地", "香港", "台湾", "韩国", "日本", "美国"};
const char* const kGenres[] = {"古装", "都市", "悬疑", "武侠", "爱情", "喜剧", "动作", "家庭"};
const char* const kPhrases[] = {"风云再起", "初入江湖", "暗流涌动", "真相大白", "重逢",    "离别之夜",
                                "一波三折", "柳暗花明", "决战前夕", "尘埃落定", "意外来客"};
const char* const kGuests[] = {"众星云集", "欢乐挑战", "美食之旅", "户外探险", "音乐之夜", "年度盛典"};

// The service's idea of "now" for the catalogue, so replies never change
// between runs.
const QDate kCatalogueToday(2026, 12, 10);

// Wraps the index modulo the table size, so any non-negative index picks an entry.
template <size_t N>
QString Pick(const char* const (&table)[N], int i) {
  return QString::fromUtf8(table[static_cast<size_t>(i) % N]);
}

QString ResourceName(int i) {
  // The i / 22 term shifts the tails on the second pass through the heads, so names do not repeat.
  // For example, i = 1 gives head 1 and tail 3, while i = 23 gives head 1 and tail (69 + 1) % 11 =
  // 4.
  QString name = Pick(kNameHeads, i) + Pick(kNameTails, i * 3 + i / 22);
  // For i = 4 the suffix is "3" (2 + 4 % 3).
  if (i % 9 == 4) name += QString::number(2 + i % 3);  // a later season
  if (i % 11 == 6) name += QStringLiteral("SP");
  if (i == 10) name = QStringLiteral("OMG!") + name;
  // This replaces the whole name, including any suffix or prefix added above.
  if (i == 11) name = QStringLiteral("红楼梦");  // a classic to search for by its pinyin
  return name;
}

// Without parts, count entries numbered 1..count. With parts, each number appears twice, with
// minEpisode "1" and "2" and durations 1380 and 1440, so Numbered(40, true) gives 80 entries.
QList<TEpisode> Numbered(int count, bool withParts) {
  QList<TEpisode> list;
  for (int n = 1; n <= count; ++n) {
    if (!withParts) {
      list.append({QString::number(n)});
      continue;
    }
    // Two parts per episode, each with its own length.
    for (int part = 1; part <= 2; ++part)
      list.append({QString::number(n), QString::number(part), QString::number(1320 + 60 * part)});
  }
  return list;
}

// Weekly dates from `first` up to `last`, leaving out `skipYear`.
QList<TEpisode> Dated(const QDate& first, const QDate& last, int skipYear) {
  QList<TEpisode> list;
  for (QDate d = first; d <= last; d = d.addDays(7))
    if (d.year() != skipYear) list.append({d.toString(QStringLiteral("yyyyMMdd"))});
  return list;
}

// Category comes from i % 8: 3 gives cartoon, 5 variety, 7 personal, and anything else series. For
// example, i = 13 has kind 5, so it is a variety show. By default, every third resource counts as
// ended.
TResource Build(int i) {
  TResource r;
  r.rid = QString::number(10001 + i);
  r.name = ResourceName(i);
  r.region = Pick(kRegions, i);
  r.genre = Pick(kGenres, i);
  const int kind = i % 8;
  r.category = kind == 3 ? 2 : kind == 5 ? 3 : kind == 7 ? 4 : 1;
  bool ended = i % 3 == 0;

  // This gives 1 to 6 consecutive sites starting at table index i. For example, i = 2 gets 1 + 10
  // % 6 = 5 sites, from "SOHU" to "PPTV".
  int siteCount = 1 + (i * 5) % 6;
  if (i == 0 || i == 1) siteCount = 6;
  for (int s = 0; s < siteCount; ++s) r.sites.append(QString::fromUtf8(kSites[(i + s) % kSiteCount]));

  switch (i) {
    case 0:  // a long series, finished
      r.episodes = Numbered(128, false);
      ended = true;
      break;
    case 1:  // a cartoon running for years
      r.category = 2;
      r.episodes = Numbered(520, false);
      r.totalEpisode = 600;
      ended = false;
      break;
    case 2:  // every episode in two parts with their lengths
      r.category = 1;
      r.episodes = Numbered(40, true);
      break;
    case 3:  // a variety show over four years, with a year off
      r.category = 3;
      r.episodes = Dated(QDate(2022, 1, 1), QDate(2025, 12, 27), 2024);
      ended = true;
      break;
    case 4:  // announced, not yet released: no site carries it yet
      r.category = 1;
      r.sites.clear();
      ended = false;
      break;
    default:
      // Default variety shows start 0 to 4 weeks after the base date and run weekly up to the
      // catalogue's "today".
      if (r.category == 3)
        r.episodes = Dated(QDate(2025, 9, 6).addDays(7 * (i % 5)), kCatalogueToday, 0);
      else
        r.episodes = Numbered(24 + (i * 7) % 57, false);
      break;
  }

  // For dated shows Number() parses the yyyyMMdd string, so currentEpisode becomes a value such as
  // 20251206.
  const bool dated = r.category == 3 && !r.episodes.isEmpty();
  const int lastNumber = r.episodes.isEmpty() ? 0 : static_cast<int>(r.episodes.last().Number());
  r.currentEpisode = lastNumber;
  // A dated show keeps total -1, so ResourceJson leaves it out. Case 1 already set 600 and is
  // skipped. A running show gets 1 to 10 more than it has. Case 4 has no episodes, so its 0 is
  // replaced by 36 below.
  if (r.totalEpisode < 0 && !dated) r.totalEpisode = ended ? lastNumber : lastNumber + 1 + i % 10;
  if (i == 4) {
    r.totalEpisode = 36;
    r.status = QStringLiteral("即将上映");
  } else if (ended) {
    r.status = QStringLiteral("已完结");
  } else {
    r.status =
        QStringLiteral("更新至%1%2").arg(lastNumber).arg(dated ? QStringLiteral("期") : QStringLiteral("集"));
  }
  // Unary minus binds before %, so the remainder is negative and the date moves back. For example,
  // i = 15 gives -45 % 40 = -5, five days before "today".
  const QDate updated = dated ? QDate::fromString(r.episodes.last().episode, QStringLiteral("yyyyMMdd"))
                              : kCatalogueToday.addDays(-(i * 3) % 40);
  r.updateTime = updated.toString(QStringLiteral("yyyy-MM-dd")) +
                 QStringLiteral(" %1:00:00").arg(8 + i % 14, 2, 10, QLatin1Char('0'));
  r.year = QString::number(i == 4 ? 2027 : ended ? 2019 + i % 7 : 2026);
  r.summary = QStringLiteral("《%1》是一部%2%3作品，讲述了%4的故事。")
                  .arg(r.name, r.region, r.genre, Pick(kPhrases, i));
  // These checks run in order, so i = 8 and i = 9 take their own kinds whatever the i % 5 rule
  // gave.
  if (i % 5 == 1) r.poster = TPosterKind::Jpeg;
  if (i == 8) r.poster = TPosterKind::Gif;
  if (i == 9) r.poster = TPosterKind::Missing;
  return r;
}

}  // namespace

TCatalogue::TCatalogue() {
  for (int i = 0; i < kResourceCount; ++i) FResources.append(Build(i));
}

// A function-local static, so the 44 resources are built once and live until exit. The pointers
// that Find returns therefore stay valid.
const TCatalogue& TCatalogue::Demo() {
  static const TCatalogue catalogue;
  return catalogue;
}

// A linear scan over the 44 resources. It returns null for an unknown rid.
const TResource* TCatalogue::Find(const QString& rid) const {
  for (const TResource& r : FResources)
    if (r.rid == rid) return &r;
  return nullptr;
}

// Returns an empty list for a site the resource does not carry. For a running show, the site at
// position k drops its last k distinct episode numbers, removing every part that shares a number.
// For example, 30 episodes on the third site give 28.
QList<TEpisode> TCatalogue::EpisodesOnSite(const TResource& res, const QString& site) const {
  const int index = static_cast<int>(res.sites.indexOf(site));
  if (index < 0) return {};
  QList<TEpisode> list = res.episodes;
  // Later sites are a little behind on running shows.
  const bool running = !res.status.contains(QStringLiteral("完结"));
  int missing = running ? index : 0;
  while (missing-- > 0 && list.size() > 1) {
    const QString last = list.last().episode;
    while (!list.isEmpty() && list.last().episode == last) list.removeLast();
  }
  return list;
}

QJsonObject TCatalogue::ResourceJson(const TResource& res, const QString& base) {
  QJsonObject o{{"rid", res.rid},
                {"resName", res.name},
                {"category", res.category},
                {"currentEpisode", res.currentEpisode},
                {"updateTime", res.updateTime},
                {"placard", PosterUrl(base, res)},
                {"summary", res.summary},
                {"status", res.status},
                {"year", res.year},
                {"madeinlist", res.region},
                {"playstype", res.genre}};
  // Dated shows have no total, so the member is left out.
  if (res.totalEpisode >= 0) o.insert("totalEpisode", res.totalEpisode);
  return o;
}

// n keeps the last three digits, so a date 20251206 gives 206. Adding siteIndex makes the same
// episode get a different guest line on each site. The title style of other shows rotates with
// siteIndex % 3.
QString TCatalogue::EpisodeTitle(const TResource& res, const TEpisode& ep, int siteIndex) {
  const int n = static_cast<int>(ep.Number() % 1000);
  if (res.category == 3) {
    const QDate d = QDate::fromString(ep.episode, QStringLiteral("yyyyMMdd"));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("期：") + Pick(kGuests, n + siteIndex);
  }
  switch (siteIndex % 3) {
    case 0:
      return QStringLiteral("第%1集").arg(ep.episode);
    case 1:
      return ep.episode;  // some sites give only the number
    default:
      return QStringLiteral("%1 第%2集 %3").arg(res.name, ep.episode, Pick(kPhrases, n));
  }
}

QString TCatalogue::VideoUrl(const QString& base, const QString& site, const QString& rid,
                             const TEpisode& ep) {
  QString url = base + QStringLiteral("/video/%1/%2/%3").arg(site, rid, ep.episode);
  // Only parted episodes get a part query, e.g. "/video/SOHU/10003/5?part=1".
  if (ep.minEpisode != QLatin1String("0")) url += QStringLiteral("?part=") + ep.minEpisode;
  return url;
}

QString TCatalogue::PosterUrl(const QString& base, const TResource& res) {
  // Indexed by the enum order Png, Jpeg, Gif, Missing. A missing poster still gets a ".png" URL,
  // but TAssets stores no file under that name, so it is answered with 404.
  static const char* const kExt[] = {"png", "jpg", "gif", "png"};
  return base +
         QStringLiteral("/poster/%1.%2").arg(res.rid, QLatin1String(kExt[static_cast<int>(res.poster)]));
}

QJsonObject TCatalogue::EntryJson(const TResource& res, const TEpisode& ep, const QString& site,
                                  const QString& base) {
  // A site the resource does not list gives -1 from indexOf, and this clamps it to 0.
  const int siteIndex = std::max(0, static_cast<int>(res.sites.indexOf(site)));
  QString key = ep.episode;
  // Parts need distinct ids, e.g. "10003-SOHU-5-1" and "10003-SOHU-5-2".
  if (ep.HasParts()) key += QLatin1Char('-') + ep.minEpisode;
  return QJsonObject{
      {"resourceId", res.rid},        {"title", EpisodeTitle(res, ep, siteIndex)},
      {"episode", ep.episode},        {"id", QStringLiteral("%1-%2-%3").arg(res.rid, site, key)},
      {"sourceOfSite", site},         {"sourceUrl", VideoUrl(base, site, res.rid, ep)},
      {"updateTime", res.updateTime}, {"duration", ep.duration},
      {"minEpisode", ep.minEpisode}};
}

bool TCatalogue::IsVideoModeSite(const QString& site) {
  static const QStringList kPageMode = {"QIYI", "XL", "PPTV", "QIRE", "QVOD", "QQ"};
  // Any name outside this list, including one the catalogue never uses, counts as video mode.
  return !kPageMode.contains(site);
}

}  // namespace zefo::refsvc
