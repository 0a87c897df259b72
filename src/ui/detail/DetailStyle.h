#pragma once
// The detail window's look, shared by its parts: the interface font at a
// pixel size, background and text colours, plain labels and two-picture
// skin switches.

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPixmap>

#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/PlainText.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {

// The colour of links, of what is chosen and of the site names.
inline const QColor kDetailGreen(0x72, 0xBE, 0x77);

inline QFont DetailFont(int pixels) {
  QFont font = UiFont();
  font.setPixelSize(pixels);
  return font;
}

inline void FillBackground(QWidget* w, const QColor& background) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, background);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

inline void SetTextColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  w->setPalette(pal);
}

// A plain label of `name`, sized to its text.
template <class T = QLabel>
T* MakeText(QWidget* parent, const char* name, const QString& text, int pixels, const QColor& color) {
  auto* label = new T(parent);
  MakePlain(label);
  label->setText(text);
  label->setObjectName(QLatin1String(name));
  label->setFont(DetailFont(pixels));
  SetTextColor(label, color);
  label->adjustSize();
  return label;
}

// A switch wearing the skin's "<skin>_0" and "_1" pictures, showing the
// first, with a hand cursor.
template <class T = TImageSwitch>
T* MakeSkinSwitch(QWidget* parent, const char* name, const char* skin, const QString& hint = QString()) {
  auto* s = new T(parent);
  s->setObjectName(QLatin1String(name));
  const QPixmap first = SkinPixmap(QStringLiteral("%1_0").arg(QLatin1String(skin)));
  s->SetImg(0, first);
  s->SetImg(1, SkinPixmap(QStringLiteral("%1_1").arg(QLatin1String(skin))));
  s->SetActiveImg(0);
  s->resize(first.deviceIndependentSize().toSize());
  s->setCursor(Qt::PointingHandCursor);
  if (!hint.isEmpty()) s->setToolTip(hint);
  return s;
}

}  // namespace zefo
