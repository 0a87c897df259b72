#pragma once
// Building blocks for laying out windows and templates in code: a named
// child at a place, a skin picture stretched over its place, and a skinned
// image button.

#include <QLabel>
#include <QRect>
#include <QWidget>
#include <type_traits>

#include "ui/widgets/ImageButton.h"
#include "ui/widgets/PlainText.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"

namespace zefo {

template <class T>
T* MakeChild(QWidget* parent, const char* name, QRect geometry) {
  auto* w = new T(parent);
  if constexpr (std::is_base_of_v<QLabel, T>) MakePlain(w);
  w->setObjectName(QLatin1String(name));
  w->setGeometry(geometry);
  return w;
}

inline TQualityImage* MakeSkinImage(QWidget* parent, const char* name, QRect geometry, const char* skin) {
  auto* image = MakeChild<TQualityImage>(parent, name, geometry);
  image->SetStretch(true);
  if (skin) image->SetPicture(SkinPixmap(QLatin1String(skin), geometry.size()));
  return image;
}

// An image button wearing the skin's "<skin>_normal", "_hover" and "_press"
// pictures, with a hand cursor: at its picture's size, or stretched over
// `size` when one is given.
inline TImageButton* MakeSkinButton(QWidget* parent, const char* name, const char* skin, QPoint at,
                                    QSize size = QSize()) {
  const QPixmap normal = SkinPixmap(QStringLiteral("%1_normal").arg(QLatin1String(skin)));
  auto* b = MakeChild<TImageButton>(
      parent, name, QRect(at, size.isValid() ? size : normal.deviceIndependentSize().toSize()));
  b->SetStretch(size.isValid());
  b->SetImgNormal(normal);
  b->SetImgHover(SkinPixmap(QStringLiteral("%1_hover").arg(QLatin1String(skin))));
  b->SetImgPress(SkinPixmap(QStringLiteral("%1_press").arg(QLatin1String(skin))));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace zefo
