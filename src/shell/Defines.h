#pragma once
// Free helpers shared across the client: data folder, relative-time texts,
// video-site tables, versions, UTF-7 for the push login, opening URLs.

#include <QDateTime>
#include <QString>
#include <functional>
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
// Parses "year-month-day hour:minute:second"; the text itself when it is
// not a date.
QString RelativeTimeFromText(const QString& text);
QString RelativeTimeFromText(const QString& text, const QDateTime& now);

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

// True when the file lies beside the executable; otherwise asks (through
// askDownload, which shows the message) and opens the home page on yes.
using TAskDownload = std::function<bool(const QString& caption, const QString& text)>;
bool CheckRequiredFile(const QString& name, const TAskDownload& askDownload);
QString MissingFileText(const QString& name);

}  // namespace zefo
