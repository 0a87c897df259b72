#pragma once
// Building blocks for laying out windows and templates in code: a named
// child at a place, and a skin picture stretched over its place.

#include <QRect>
#include <QWidget>

#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"

namespace zefo {

template <class T>
T* MakeChild(QWidget* parent, const char* name, QRect geometry) {
  auto* w = new T(parent);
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

}  // namespace zefo
