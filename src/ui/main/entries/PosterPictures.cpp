/*
 * Keeps up to 64 fitted posters in one process-wide list, most recently used first. A key joins
 * path, box, device pixel ratio, modification time and file size; a hit moves its entry to the
 * front, a miss decodes, pushes to the front and drops the last entry.
 */
#include "ui/main/entries/PosterPictures.h"

#include <QFileInfo>

#include "ui/widgets/QualityImage.h"

namespace zefo {

TPosterPictures& TPosterPictures::Instance() {
  static TPosterPictures pictures;
  return pictures;
}

QPixmap TPosterPictures::Get(const QString& path, QSize box, qreal dpr) {
  // A file written again under the same name is a new poster.
  const QFileInfo file(path);
  const QString key = QStringLiteral("%1|%2x%3@%4|%5|%6")
                          .arg(path)
                          .arg(box.width())
                          .arg(box.height())
                          .arg(dpr)
                          .arg(file.lastModified().toMSecsSinceEpoch())
                          .arg(file.size());
  for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
    if (it->key == key) {
      // splice relinks the node in place, so the iterator stays valid for the return.
      FEntries.splice(FEntries.begin(), FEntries, it);
      return it->picture;
    }
  ++FDecodes;
  const QPixmap picture = DecodeFitted(path, box, dpr);
  FEntries.push_front({key, picture});
  if (static_cast<int>(FEntries.size()) > kKept) FEntries.pop_back();
  return picture;
}

}  // namespace zefo
