#include "ui/main/login/AvatarPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace zefo {
namespace {

// The frame's outer edge: a 48-px square with 6-px corners drawn with a
// 2-px line, in a 50-px picture.
constexpr qreal kFrameSize = 50;
constexpr qreal kFrameRadius = 7;

}  // namespace

QPixmap RoundedAvatar(const QPixmap& picture, const QSize& size) {
  if (picture.isNull() || size.isEmpty()) return {};
  QPixmap out(size);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal radius = kFrameRadius * qMin(size.width(), size.height()) / kFrameSize;
  QPainterPath outline;
  outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
  p.setClipPath(outline);
  p.drawPixmap(out.rect(), picture);
  return out;
}

}  // namespace zefo
