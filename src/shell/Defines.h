#pragma once
// Free helpers shared across the client: data folder, relative-time texts,
// video-site tables, versions, UTF-7 for the push login, opening URLs.

#include <QDateTime>
#include <QString>
#include <functional>
#include <limits>
#include <stdexcept>

class QIODevice;

namespace zefo {

// The running executable, and its folder with a trailing "/".
QString ExecutablePath();
QString ExecutableDir();

// The per-user data folder + "Zefo/", created with its parents on the first
// call and kept for the rest of the process.
QString GetAppDataDir();
// Tests only: forget the kept folder so the next call reads XDG_DATA_HOME.
void ResetAppDataDirForTesting();

QString RelativeTimeText(const QDateTime& now, const QDateTime& t);

// The ordering number of an update-time text "year-month-day
// hour:minute:second" (or without seconds, or a date alone): the seconds of
// that wall-clock time counted from 1970 as if it were UTC, so keys compare
// and subtract without any time-zone lookup (mktime re-reads the zone file
// on every call); kUnparsedTimeKey for a text that does not parse.
inline constexpr qint64 kUnparsedTimeKey = std::numeric_limits<qint64>::min();
[[nodiscard]] qint64 UpdateTimeKey(const QString& text);
// The local wall-clock time now, as such a key's clock reads it. A change of
// the time zone shows at the next call.
[[nodiscard]] QDateTime WallClockNow();
// The relative time of an update-time key seen at wallNow (a wall-clock
// time); empty text for an unparsed key.
QString RelativeTimeFromKey(qint64 key, const QDateTime& wallNow);
// Parses "year-month-day hour:minute:second"; the text itself when it is
// not a date. now is a local wall-clock time.
QString RelativeTimeFromText(const QString& text);
QString RelativeTimeFromText(const QString& text, const QDateTime& now);

// An episode as users read it: a dated one ("20261205") as "2026-12-05期",
// a number or any other text as it stands.
QString EpisodeText(const QString& episode);
// "更新至 " and the episode as users read it.
QString UpdatedToText(const QString& episode);

QString SiteDisplayName(const QString& code);
int SiteIndex(const QString& code);
bool SupportsVideoMode(const QString& code);

// The client's own version, compiled in from the project version.
QString GetProductVersion();

// Raised by CompareVersion for a segment that is not a decimal integer.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// 1 when a is newer than b, 0 when equal, -1 when older.
int CompareVersion(const QString& a, const QString& b);

// The text plus CR LF as UTF-7 (RFC 2152) without a byte-order mark.
QByteArray EncodeUtf7Line(const QString& text);
void StringToStream(const QString& text, QIODevice& stream);

// Opens the URL in the user's default browser; false (logged) when no
// opener could be started, so the caller can tell the user.
[[nodiscard]] bool OpenUrl(const QString& url);
// What the user is told when OpenUrl found no browser for url.
QString NoBrowserText(const QString& url);

// True when the file lies beside the executable; otherwise asks (through
// askDownload, which shows the message) and opens the home page on yes.
using TAskDownload = std::function<bool(const QString& caption, const QString& text)>;
bool CheckRequiredFile(const QString& name, const TAskDownload& askDownload);
QString MissingFileText(const QString& name);

}  // namespace zefo
