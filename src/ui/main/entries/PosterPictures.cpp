#include "ui/main/entries/PosterPictures.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "ui/widgets/QualityImage.h"

namespace zefo {
namespace {

// The picture's size in device pixels once fitted into the box.
QSize Fitted(QSize picture, QSize box, qreal dpr) {
  const QSize fitted =
      TQualityImage::DrawingRect(picture, box, /*stretch=*/false, /*proportional=*/true, /*center=*/true)
          .size();
  return (QSizeF(fitted) * dpr).toSize();
}

}  // namespace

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
      FEntries.splice(FEntries.begin(), FEntries, it);
      return it->picture;
    }
  ++FDecodes;
  QImageReader reader(path);
  // Told the size it will be shown at, the JPEG reader decodes at a fraction
  // of the full size instead of decoding it all and scaling it down.
  const QSize full = reader.size();
  if (full.isValid()) reader.setScaledSize(Fitted(full, box, dpr));
  QImage image = reader.read();
  QPixmap picture;
  if (!image.isNull()) {
    const QSize pixels = Fitted(full.isValid() ? full : image.size(), box, dpr);
    if (pixels != image.size()) image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = QPixmap::fromImage(std::move(image));
    picture.setDevicePixelRatio(dpr);
  }
  FEntries.push_front({key, picture});
  if (static_cast<int>(FEntries.size()) > kKept) FEntries.pop_back();
  return picture;
}

}  // namespace zefo
