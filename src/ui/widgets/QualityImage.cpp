/*
 * Paints a picture from a cached image built for the current drawing rectangle at device
 * resolution. Each setter and each real resize mark the cache stale, and the next paint rebuilds
 * it through PreScaled. DrawingRect places the picture from the picture and widget sizes.
 * DecodeFitted uses the same calculation to size pictures read from files, so they arrive already
 * fitted to their box.
 */
#include "ui/widgets/QualityImage.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace zefo {

TQualityImage::TQualityImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void TQualityImage::SetPicture(const QPixmap& picture) {
  // Reused entries set their picture again on every relayout: the same
  // picture is neither scaled nor painted again.
  if (picture.cacheKey() == m_picture.cacheKey()) return;
  m_picture = picture;
  Invalidate();
}
void TQualityImage::SetStretch(bool v) {
  m_stretch = v;
  Invalidate();
}
void TQualityImage::SetQuality(TQuality q) {
  m_Quality = q;
  Invalidate();
}
void TQualityImage::SetProportional(bool v) {
  m_Proportional = v;
  Invalidate();
}
void TQualityImage::SetCenter(bool v) {
  m_Center = v;
  Invalidate();
}

// The picture keeps its own size unless stretch is on, or proportional is on and the picture
// overflows. In those cases it is fitted keeping its aspect, or fills the client when not
// proportional. E.g. 400x200 into 100x100, proportional and centred: ratio 2 gives 100x50, placed
// at (0,25).
QRect TQualityImage::DrawingRect(QSize picture, QSize client, bool stretch, bool proportional, bool center) {
  const int w = picture.width(), h = picture.height();
  const int W = client.width(), H = client.height();
  int width = w, height = h;
  if (stretch || (proportional && (w > W || h > H))) {
    // A zero side gives no ratio, so such a picture fills the client instead.
    if (proportional && w > 0 && h > 0) {
      const double ratio = static_cast<double>(w) / h;
      // The longer side is fitted first, and if the other side then overflows, that side is fitted
      // instead. E.g. 400x100 into 100x20: height 100/4 = 25 exceeds 20, so the result is 80x20.
      if (w > h) {
        height = static_cast<int>(W / ratio);
        width = W;
        if (height > H) {
          width = static_cast<int>(ratio * H);
          height = H;
        }
      } else {
        width = static_cast<int>(ratio * H);
        height = H;
        if (width > W) {
          height = static_cast<int>(W / ratio);
          width = W;
        }
      }
    } else {
      width = W;
      height = H;
    }
  }
  QRect r(0, 0, width, height);
  // An unscaled picture larger than the client gets negative offsets and is clipped on both sides.
  if (center) r.translate((W - width) / 2, (H - height) / 2);
  return r;
}

QRect TQualityImage::DrawingRect() const {
  // Sizes are device-independent, so a high-DPI picture is laid out at its logical size.
  const QSize pictureSize = m_picture.isNull() ? QSize() : m_picture.deviceIndependentSize().toSize();
  return DrawingRect(pictureSize, size(), m_stretch, m_Proportional, m_Center);
}

void TQualityImage::Invalidate() {
  FStale = true;
  update();
}

const QImage& TQualityImage::PreScaled() const {
  // Rebuilt on demand inside a const call, so the cache members it writes are mutable.
  if (FStale) Rebuild();
  return m_gpNewImage;
}

void TQualityImage::Rebuild() const {
  ++FRebuilds;
  FStale = false;
  // The size is recorded so that resizeEvent can skip a resize to the same size.
  FBuiltSize = size();
  m_gpNewImage = QImage();
  // The invalid mode draws nothing, as a failed scaling would.
  if (m_picture.isNull() || m_Quality == Invalid) return;
  const QRect r = DrawingRect();
  if (r.isEmpty()) return;
  const qreal dpr = devicePixelRatioF();
  // The image is built in device pixels; e.g. a 100x50 rectangle at ratio 1.5 gives 150x75.
  const QSize target = (QSizeF(r.size()) * dpr).toSize();
  const QImage source = m_picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QSize pictureSize = m_picture.deviceIndependentSize().toSize();
  // A rectangle that came from scaling scales the picture into it; an
  // unscaled picture is copied at its own size (and clipped).
  const bool scaled = r.size() != pictureSize;
  QImage out(target, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    // NearestNeighbor and Low turn smoothing off; every other drawn mode scales smoothly.
    const bool smooth = m_Quality != NearestNeighbor && m_Quality != Low;
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (scaled) {
      const QImage resized = source.scaled(target, Qt::IgnoreAspectRatio,
                                           smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
      p.drawImage(0, 0, resized);
    } else {
      // The source is drawn into the target rectangle, which matches its device pixels to the
      // widget's pixel ratio.
      p.drawImage(QRect(QPoint(0, 0), target), source);
    }
  }
  // With the ratio set, paintEvent draws the image at its logical size.
  out.setDevicePixelRatio(dpr);
  m_gpNewImage = out;
}

void TQualityImage::paintEvent(QPaintEvent*) {
  const QImage& image = PreScaled();
  if (image.isNull()) return;
  QPainter painter(this);
  // Only the top-left corner is needed, because the image already has the rectangle's size.
  painter.drawImage(DrawingRect().topLeft(), image);
}

void TQualityImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The first show delivers a resize to the size already built for.
  if (size() != FBuiltSize) Invalidate();
}

namespace {

// The picture's size in device pixels once fitted into the box.
QSize Fitted(QSize picture, QSize box, qreal dpr) {
  // Proportional without stretch only shrinks, so a picture smaller than the box keeps its size.
  const QSize fitted =
      TQualityImage::DrawingRect(picture, box, /*stretch=*/false, /*proportional=*/true, /*center=*/true)
          .size();
  return (QSizeF(fitted) * dpr).toSize();
}

}  // namespace

QPixmap DecodeFitted(const QString& path, QSize box, qreal dpr) {
  QImageReader reader(path);
  const QSize full = reader.size();
  // Asking the reader for the fitted size lets formats that support it decode smaller; an unknown
  // size decodes in full.
  if (full.isValid()) reader.setScaledSize(Fitted(full, box, dpr));
  QImage image = reader.read();
  if (image.isNull()) return {};
  // The image is scaled again when the reader ignored the request or the size was unknown. E.g.
  // 4000x3000 into a 400x400 box at ratio 2 ends at 800x600.
  const QSize pixels = Fitted(full.isValid() ? full : image.size(), box, dpr);
  if (pixels != image.size()) image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap picture = QPixmap::fromImage(std::move(image));
  // With the ratio set, the picture lays out at the box's logical size.
  picture.setDevicePixelRatio(dpr);
  return picture;
}

}  // namespace zefo
