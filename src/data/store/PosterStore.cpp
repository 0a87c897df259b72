#include "data/store/PosterStore.h"

#include <dirent.h>

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <memory>

#include "platform/AtomicFile.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"

namespace zefo {

namespace {
constexpr int kMaxFileNamePart = 200;

bool IsPosterSuffix(const QString& suffix) {
  static const QLatin1String kTypes[] = {QLatin1String("jpg"), QLatin1String("png"), QLatin1String("bmp"),
                                         QLatin1String("jpeg")};
  for (const auto& type : kTypes)
    if (suffix.compare(type, Qt::CaseInsensitive) == 0) return true;
  return false;
}
}  // namespace

QString GetPosterDir() {
  const QString dir = GetAppDataDir() + QStringLiteral("Posters/");
  QDir().mkpath(dir);
  return dir;
}

bool IsSafeFileNamePart(const QString& text) {
  if (text.isEmpty() || text.size() > kMaxFileNamePart) return false;
  if (text.contains(QLatin1String(".."))) return false;
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (u == '/' || u == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

bool IsPosterPath(const QString& path) {
  const QString dir = GetPosterDir();
  // Cleaned first, so "Posters/../x" does not count as inside.
  const QString clean = QDir::cleanPath(path);
  return clean.startsWith(dir) && IsSafeFileNamePart(clean.mid(dir.size()));
}

QString FindPosterFile(const QString& id) {
  if (!IsSafeFileNamePart(id)) return {};
  const QString dir = GetPosterDir();
  // Runs for every record that enters a list, over a folder of hundreds of
  // posters: read the raw entries in the folder's own order and decode only
  // the names that start with the id and a ".".
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(QFile::encodeName(dir).constData()), &closedir);
  if (!folder) return {};
  const QByteArray prefix = QFile::encodeName(id) + '.';
  while (const dirent* entry = readdir(folder.get())) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
    if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0) continue;
    const QString name = QFile::decodeName(entry->d_name);
    // The base is everything before the last ".", so "a.b.png" is not id "a".
    if (name.lastIndexOf(QLatin1Char('.')) != id.size()) continue;
    if (!IsPosterSuffix(name.mid(id.size() + 1))) continue;
    const QString path = dir + name;
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

QString PosterExtension(const QString& contentType) {
  const qsizetype slash = contentType.indexOf(QLatin1Char('/'));
  if (slash < 0) return {};
  // Parameters ("; charset=...") are not part of the subtype.
  const QString subtype = contentType.mid(slash + 1).section(QLatin1Char(';'), 0, 0).trimmed();
  return IsPosterSuffix(subtype) ? subtype : QString();
}

QString SavePoster(const QString& caller, const QString& id, const QString& contentType,
                   const QByteArray& data) {
  const QString ext = PosterExtension(contentType);
  if (ext.isEmpty()) return {};
  if (!IsSafeFileNamePart(id)) {
    LogError(
        QStringLiteral("%1.OnComplete: refused poster file name for id \"%2\"").arg(caller, id.left(64)));
    return {};
  }
  // A transfer that brought no bytes is no picture; an empty file would be
  // found again and block every later download.
  if (data.isEmpty()) return {};
  const QString path =
      QString::asprintf("%s%s.%s", qUtf8Printable(GetPosterDir()), qUtf8Printable(id), qUtf8Printable(ext));
  QString error;
  if (!WriteFileAtomically(path, data, TSync::No, &error)) {
    LogError(QStringLiteral("%1.OnComplete: cannot write %2: %3").arg(caller, path, error));
    return {};
  }
  return path;
}

}  // namespace zefo
