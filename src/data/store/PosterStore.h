#pragma once
// The poster folder: where posters live, how one is found for a resource id
// and how a downloaded one is named and written.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace zefo {

// The data folder + "Posters/", created with its parents.
QString GetPosterDir();

// The full path of an existing poster of the id ("<id>.jpg", ".jpeg",
// ".png" or ".bmp", extension in any case), or empty text. Looked up in an
// index of the folder: a poster saved here shows at once, a file put there
// by another program within a tenth of a second.
QString FindPosterFile(const QString& id);

// The poster folder's index as it is now, for a batch of look-ups: the
// folder is looked at once, not once per id. Find gives what FindPosterFile
// gives at the time the view was made.
class TPosterFolderView {
 public:
  TPosterFolderView();
  QString Find(const QString& id) const;

 private:
  QString FDir;
  QHash<QString, QString> FNames;  // id -> file name
  bool FReadable = false;
};

// True when the path names a file directly inside the poster folder. A
// poster path from anywhere but this store (the cache file) is used, and a
// broken poster deleted, only when this holds.
[[nodiscard]] bool IsPosterPath(const QString& path);

// A text that becomes part of a file name: not empty, at most 200
// characters, no path separator, no "..", no control characters.
[[nodiscard]] bool IsSafeFileNamePart(const QString& text);

// The image subtype of a content type ("image/PNG" gives "PNG"), when it is
// one of jpg, png, bmp, jpeg in any case; otherwise empty text.
QString PosterExtension(const QString& contentType);

// Writes the poster of the id with the extension of the content type and
// returns its path; empty text (nothing written) for a content type that is
// not a poster picture, an unsafe id or extension, or a write error. Errors
// are logged with the caller's name.
QString SavePoster(const QString& caller, const QString& id, const QString& contentType,
                   const QByteArray& data);

}  // namespace zefo
