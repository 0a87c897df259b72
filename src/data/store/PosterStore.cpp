#include "data/store/PosterStore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <cstring>
#include <memory>
#include <mutex>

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
  const QString base = GetAppDataDir();
  // Made once per data folder, and its name kept: this runs for every record
  // that enters a list, and a stat (or a new string) is not free.
  static std::mutex lock;
  static QString madeIn, made;
  std::lock_guard<std::mutex> guard(lock);
  if (!made.isEmpty() && madeIn == base) return made;
  const QString dir = base + QStringLiteral("Posters/");
  if (QDir().mkpath(dir)) {
    madeIn = base;
    made = dir;
  }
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

namespace {

// One index of the poster folder: id -> file name, the first of the folder's
// order as readdir gives it. It is read again whenever the folder changed
// (its modification time moves with every file added, removed or renamed;
// a poster saved here drops the index at once, as the clock of that time
// is coarse), so a look-up costs at most a stat, not a scan of hundreds of
// names.
struct TPosterIndex {
  std::mutex lock;
  QString dir;
  struct timespec mtime {};
  QHash<QString, QString> names;
  QElapsedTimer checked;  // when the folder's time was last looked at
};

// A batch of thousands of look-ups looks at the folder once: a file put
// there by hand shows within this time.
constexpr qint64 kRecheckMs = 100;

TPosterIndex& Index() {
  static TPosterIndex& index = *new TPosterIndex;
  return index;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void ReadIndex(TPosterIndex& index, const QString& dir, const struct timespec& mtime) {
  index.dir = dir;
  index.mtime = mtime;
  index.names.clear();
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(QFile::encodeName(dir).constData()), &closedir);
  if (!folder) return;
  while (const dirent* entry = readdir(folder.get())) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
    const QString name = QFile::decodeName(entry->d_name);
    // The base is everything before the last ".", so "a.b.png" is id "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || !IsPosterSuffix(name.mid(dot + 1))) continue;
    const QString id = name.left(dot);
    if (!index.names.contains(id)) index.names.insert(id, name);
  }
}

}  // namespace

TPosterFolderView::TPosterFolderView() : FDir(GetPosterDir()) {
  TPosterIndex& index = Index();
  std::lock_guard<std::mutex> guard(index.lock);
  if (index.dir != FDir || !index.checked.isValid() || index.checked.elapsed() >= kRecheckMs) {
    struct stat info {};
    if (::stat(QFile::encodeName(FDir).constData(), &info) != 0) return;
    if (index.dir != FDir || !SameTime(index.mtime, info.st_mtim)) ReadIndex(index, FDir, info.st_mtim);
    index.checked.start();
  }
  FNames = index.names;  // shared, not copied, until the index is read again
  FReadable = true;
}

QString TPosterFolderView::Find(const QString& id) const {
  if (!FReadable || !IsSafeFileNamePart(id)) return {};
  const auto it = FNames.constFind(id);
  if (it == FNames.constEnd() || it->isEmpty()) return {};
  const QString path = FDir + *it;
  // A plain stat: this runs for every resource of a follow-list reply.
  struct stat file {};
  return ::stat(QFile::encodeName(path).constData(), &file) == 0 && S_ISREG(file.st_mode) ? path : QString();
}

QString FindPosterFile(const QString& id) {
  if (!IsSafeFileNamePart(id)) return {};
  return TPosterFolderView().Find(id);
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
  const bool written = WriteFileAtomically(path, data, TSync::No, &error);
  {
    std::lock_guard<std::mutex> guard(Index().lock);
    Index().dir.clear();
  }
  if (!written) {
    LogError(QStringLiteral("%1.OnComplete: cannot write %2: %3").arg(caller, path, error));
    return {};
  }
  return path;
}

}  // namespace zefo
