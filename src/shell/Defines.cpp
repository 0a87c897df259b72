/*
 * Stateless helpers plus one cached data folder: executable paths, relative-time and episode
 * texts, a video-site table, version comparison, a UTF-7 line encoder and browser opening. An
 * update time goes from text through UpdateTimeKey to a count of wall-clock seconds, then back
 * through RelativeTimeFromKey to RelativeTimeText, with WallClockNow giving "now" on the same
 * clock. GetAppDataDir is the only function with shared mutable state, and a mutex guards it.
 */
#include "shell/Defines.h"

#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <array>
#include <limits>
#include <mutex>

#include "ZefoVersion.h"
#include "shell/CommonLog.h"
#include "shell/ServiceConfig.h"

namespace zefo {
namespace {

// One site code. Aliases of one site (LES and LETV, FX and FUNSHION) share the display text and
// index.
struct TSiteEntry {
  const char* code;
  const char* display;  // UTF-8
  int index;
};

const std::array<TSiteEntry, 21> kSites = {{
    {"YOUKU", "优酷", 0},         {"TUDOU", "土豆", 1},     {"SOHU", "搜狐", 2},  {"QQ", "腾讯", 3},
    {"QIYI", "爱奇艺", 4},        {"LES", "乐视", 5},       {"LETV", "乐视", 5},  {"PPS", "PPS", 6},
    {"XL", "迅雷看看", 7},        {"PPTV", "PPTV", 8},      {"FX", "风行", 9},    {"FUNSHION", "风行", 9},
    {"BILIBILI", "bilibili", 10}, {"56", "56", 11},         {"CNTV", "CNTV", 12}, {"WASU", "华数", 13},
    {"IFENG", "凤凰卫视", 14},    {"QIRE", "百度影音", 15}, {"KU6", "酷6", 16},   {"SINA", "新浪", 17},
    {"QVOD", "快播", 18},
}};

// Linear scan that ignores case; the first match wins, and nullptr means no code matched.
const TSiteEntry* FindSite(const QString& code) {
  for (const TSiteEntry& e : kSites)
    if (code.compare(QLatin1String(e.code), Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

std::mutex g_dataDirLock;
// Empty until the first GetAppDataDir call, and read and written only under g_dataDirLock.
QString g_dataDir;

}  // namespace

QString ExecutablePath() {
  // Computed once per process. readlink writes no terminating NUL, so the byte count n sizes the
  // result, and a failure (n of -1) leaves the path empty for good.
  static const QString path = [] {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buf, static_cast<int>(n))) : QString();
  }();
  return path;
}

QString ExecutableDir() {
  const QString path = ExecutablePath();
  if (path.isEmpty()) return QDir::currentPath() + QLatin1Char('/');
  return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

QString GetAppDataDir() {
  std::lock_guard<std::mutex> guard(g_dataDirLock);
  if (g_dataDir.isEmpty()) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    g_dataDir = base + QStringLiteral("/Zefo/");
    // A folder that cannot be created is not reported here; the file
    // operations in it fail and report for themselves.
    QDir().mkpath(g_dataDir);
  }
  return g_dataDir;
}

void ResetAppDataDirForTesting() {
  std::lock_guard<std::mutex> guard(g_dataDirLock);
  g_dataDir.clear();
}

QString RelativeTimeText(const QDateTime& now, const QDateTime& t) {
  // The difference is absolute, so a future time is worded like a past one. 90 s gives "1分钟前" and
  // 7200 s gives "2小时前"; from 6 hours on, the calendar date decides.
  const qint64 secs = qAbs(now.secsTo(t));
  if (secs < 60) return QStringLiteral("刚刚");
  if (secs / 60 < 60) return QStringLiteral("%1分钟前").arg(secs / 60);
  if (secs / 3600 < 6) return QStringLiteral("%1小时前").arg(secs / 3600);
  if (t.date() == now.date()) return QStringLiteral("今天%1").arg(t.toString(QStringLiteral("hh:mm")));
  const QDateTime startOfToday(now.date(), QTime(0, 0));
  // Example: now is 10:00 and t is 20:00 the day before. They are 14 hours apart and the dates
  // differ, but t is 4 hours before today's midnight, so the result is "昨天20:00".
  if (qAbs(startOfToday.secsTo(t)) < 24 * 3600)
    return QStringLiteral("昨天%1").arg(t.toString(QStringLiteral("hh:mm")));
  return t.toString(QStringLiteral("MM-dd"));
}

QString EpisodeText(const QString& episode) {
  // Only a whole real date: a longer number or 20261340 is no date.
  if (episode.size() != 8) return episode;
  for (const QChar c : episode)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return episode;
  // Read by hand: a follow list of thousands rewrites a status per show, and
  // Qt's format parser costs microseconds each.
  const auto digits = [&episode](int from, int count) {
    int value = 0;
    for (int i = from; i < from + count; ++i) value = value * 10 + (episode[i].unicode() - '0');
    return value;
  };
  if (!QDate(digits(0, 4), digits(4, 2), digits(6, 2)).isValid()) return episode;
  // The digits as they stand, as "yyyy-MM-dd" gives a valid date.
  QString text;
  // 4 + 1 + 2 + 1 + 2 + 1 characters: year, dash, month, dash, day and the trailing 期.
  text.reserve(11);
  text.append(QStringView(episode).mid(0, 4)).append(QLatin1Char('-'));
  text.append(QStringView(episode).mid(4, 2)).append(QLatin1Char('-'));
  text.append(QStringView(episode).mid(6, 2)).append(QChar(0x671f));  // 期
  return text;
}

QString UpdatedToText(const QString& episode) { return QStringLiteral("更新至 ") + EpisodeText(episode); }

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d) {
  // Counts from a year that starts on 1 March, so a leap day falls at its end; an era is a
  // 400-year cycle of 146097 days. Trace for 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe
  // 135080, and 4 × 146097 + 135080 − 719468 = 0.
  y -= m <= 2;
  const qint64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// Reads up to maxDigits digits from i and leaves i after them. It returns false when no digit is
// there, so "2026-1-5" reads month 1 and day 5.
bool ReadNumber(const QString& t, qsizetype& i, int maxDigits, int& value) {
  const qsizetype start = i;
  value = 0;
  while (i < t.size() && i - start < maxDigits && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
    value = value * 10 + (t[i++].unicode() - '0');
  return i > start;
}

bool Expect(const QString& t, qsizetype& i, char c) {
  if (i >= t.size() || t[i] != QLatin1Char(c)) return false;
  ++i;
  return true;
}

}  // namespace

qint64 UpdateTimeKey(const QString& raw) {
  const QString t = raw.trimmed();
  qsizetype i = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The date is required. " hh:mm" may follow, and then ":ss", and nothing may follow the last
  // part read. "2026-12-05 08:30" gives h 8, mi 30, s 0.
  bool ok = ReadNumber(t, i, 4, y) && Expect(t, i, '-') && ReadNumber(t, i, 2, mo) && Expect(t, i, '-') &&
            ReadNumber(t, i, 2, d);
  if (ok && i < t.size()) {
    ok = Expect(t, i, ' ') && ReadNumber(t, i, 2, h) && Expect(t, i, ':') && ReadNumber(t, i, 2, mi);
    if (ok && i < t.size()) ok = Expect(t, i, ':') && ReadNumber(t, i, 2, s) && i == t.size();
  }
  // February is listed as 29 and cut to 28 below in a non-leap year.
  static const int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // ReadNumber only limits the digit count, so "2026-02-30" parses and is rejected here. Digits
  // never give a negative value, so hours and minutes need no lower bound.
  ok = ok && y >= 1 && mo >= 1 && mo <= 12 && d >= 1 && d <= (mo == 2 && !leap ? 28 : kDaysInMonth[mo - 1]) &&
       h <= 23 && mi <= 59 && s <= 59;
  if (!ok) return kUnparsedTimeKey;
  // Example: 1970-01-02 00:00:01 gives 1 × 86400 + 1 = 86401.
  return DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 +
         s;
}

QDateTime WallClockNow() {
  const QDateTime now = QDateTime::currentDateTime();
  // Keeps the local date and clock reading but labels them UTC, matching keys that treat
  // wall-clock text as UTC. Local 20:00 becomes 20:00 UTC.
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

QString RelativeTimeFromKey(qint64 key, const QDateTime& wallNow) {
  if (key == kUnparsedTimeKey) return QString();
  const QDateTime wallNowUtc(wallNow.date(), wallNow.time(), Qt::UTC);
  return RelativeTimeText(wallNowUtc, QDateTime::fromSecsSinceEpoch(key, Qt::UTC));
}

QString RelativeTimeFromText(const QString& text, const QDateTime& now) {
  const qint64 key = UpdateTimeKey(text);
  // An unparsed text comes back as it stands here, while RelativeTimeFromKey gives empty text for
  // the same case.
  return key == kUnparsedTimeKey ? text : RelativeTimeFromKey(key, now);
}

QString RelativeTimeFromText(const QString& text) { return RelativeTimeFromText(text, WallClockNow()); }

QString SiteDisplayName(const QString& code) {
  const TSiteEntry* e = FindSite(code);
  return e ? QString::fromUtf8(e->display) : code;
}

int SiteIndex(const QString& code) {
  const TSiteEntry* e = FindSite(code);
  // An unknown code gets 0, the same index as YOUKU.
  return e ? e->index : 0;
}

bool SupportsVideoMode(const QString& code) {
  // Compared with case on purpose: only the service's upper-case codes of
  // these sites play in their own page.
  static const QStringList kPageOnly = {QStringLiteral("QIYI"), QStringLiteral("XL"),
                                        QStringLiteral("PPTV"), QStringLiteral("QIRE"),
                                        QStringLiteral("QVOD"), QStringLiteral("QQ")};
  // Any other code counts as supporting video mode, including the lower-case forms of these.
  return !kPageOnly.contains(code, Qt::CaseSensitive);
}

QString GetProductVersion() { return QStringLiteral(ZEFO_VERSION_TEXT); }

int CompareVersion(const QString& a, const QString& b) {
  // Equal texts return 0 before any parsing, so identical malformed versions never throw. An empty
  // b equals anything, and an empty a is older.
  if (a == b || b.isEmpty()) return 0;
  if (a.isEmpty()) return -1;
  // Segments compare as numbers after the shorter list is padded with "0": "1.10" is newer than
  // "1.9", and "1.2" equals "1.2.0".
  QStringList sa = a.split(QLatin1Char('.'));
  QStringList sb = b.split(QLatin1Char('.'));
  while (sa.size() < sb.size()) sa.append(QStringLiteral("0"));
  while (sb.size() < sa.size()) sb.append(QStringLiteral("0"));
  const auto toNumber = [](const QString& s) {
    bool ok = false;
    const qlonglong v = s.trimmed().toLongLong(&ok);
    // A segment such as "2b", or the empty one in "1..2", ends the comparison with EConvertError.
    if (!ok) throw EConvertError(("'" + s + "' is not a valid integer value").toStdString());
    return v;
  };
  for (int i = 0; i < sa.size(); ++i) {
    const qlonglong x = toNumber(sa[i]);
    const qlonglong y = toNumber(sb[i]);
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

QByteArray EncodeUtf7Line(const QString& text) {
  static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Set D of RFC 2152 plus blank, tab, CR and LF go out as themselves.
  const auto isDirect = [](char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    switch (c) {
      case u'\'':
      case u'(':
      case u')':
      case u',':
      case u'-':
      case u'.':
      case u'/':
      case u':':
      case u'?':
      case u' ':
      case u'\t':
      case u'\r':
      case u'\n':
        return true;
      default:
        return false;
    }
  };

  const QString full = text + QStringLiteral("\r\n");
  QByteArray out;
  int i = 0;
  while (i < full.size()) {
    const char16_t c = full.at(i).unicode();
    if (isDirect(c)) {
      out.append(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c == u'+') {
      out.append("+-");
      ++i;
      continue;
    }
    // A run of characters that need base64, as UTF-16 big-endian.
    out.append('+');
    // Each UTF-16 unit adds 16 bits, and whole 6-bit groups are written at once. At most 21 bits
    // are ever pending, and bits shifted out of the word were already written. U+4E2D gives "T"
    // and "i", and its last 4 bits padded with zeros give "0": "+Ti0-".
    quint32 bits = 0;
    int nbits = 0;
    while (i < full.size()) {
      const char16_t u = full.at(i).unicode();
      if (isDirect(u) || u == u'+') break;
      bits = (bits << 16) | u;
      nbits += 16;
      while (nbits >= 6) {
        nbits -= 6;
        out.append(kBase64[(bits >> nbits) & 0x3F]);
      }
      ++i;
    }
    if (nbits > 0) out.append(kBase64[(bits << (6 - nbits)) & 0x3F]);
    // Always closed explicitly: every decoder absorbs the "-".
    out.append('-');
  }
  return out;
}

void StringToStream(const QString& text, QIODevice& stream) { stream.write(EncodeUtf7Line(text)); }

bool OpenUrl(const QString& url) {
  // True means only that xdg-open started; whether a browser opened is not known here. The logged
  // URL is cut to 500 characters.
  if (QProcess::startDetached(QStringLiteral("xdg-open"), {url})) return true;
  LogError(QStringLiteral("OpenUrl: cannot start xdg-open for %1").arg(url.left(500)));
  return false;
}

QString NoBrowserText(const QString& url) {
  return QStringLiteral("无法打开网页：没有找到可以打开链接的浏览器。\n%1").arg(url);
}

QString MissingFileText(const QString& name) {
  return QStringLiteral("缺少文件%1。请重新下载安装%2。现在下载？").arg(name, QStringLiteral("Zefo"));
}

bool CheckRequiredFile(const QString& name, const TAskDownload& askDownload) {
  if (QFileInfo::exists(ExecutableDir() + name)) return true;
  // An empty askDownload skips the question. False is returned even when the user chooses to
  // download.
  if (askDownload && askDownload(QStringLiteral("Zefo"), MissingFileText(name)))
    (void)OpenUrl(ServiceConfig::HomeUrl());
  return false;
}

}  // namespace zefo
