/*
 * Builds the controls the maintenance dialogs share: a check box drawn from four skin pictures
 * (unticked or ticked, with or without hover) and a skin button, both in a 13-pixel font with dark
 * grey text, or white text on the primary button.
 */
#include "ui/maintenance/DialogControls.h"

#include <QFontMetrics>

#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {

TImgCheckBox* MakeDialogCheckBox(QWidget* parent, const char* name, QRect geometry, const QString& text) {
  auto* box = MakeChild<TImgCheckBox>(parent, name, geometry);
  box->SetImgUnchecked(SkinPixmap(QStringLiteral("settings_check_off")));
  box->SetImgUncheckedHover(SkinPixmap(QStringLiteral("settings_check_off_hover")));
  box->SetImgChecked(SkinPixmap(QStringLiteral("settings_check_on")));
  box->SetImgCheckedHover(SkinPixmap(QStringLiteral("settings_check_on_hover")));
  QFont font = UiFont(0);
  font.setPixelSize(13);
  box->setFont(font);
  QPalette pal = box->palette();
  pal.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
  box->setPalette(pal);
  // The text's top level with the picture's, whose height is about the
  // text's; its baseline is placed from the font's ascent.
  const int pictureHeight = qRound(box->ImgUnchecked().deviceIndependentSize().height());
  // Centres the picture vertically: a 22-pixel row with an 18-pixel picture gives an offset of 2,
  // and a picture taller than the row is clamped to 0.
  box->SetImgOffsetY(qMax(0, (geometry.height() - pictureHeight) / 2));
  // The text is centred by the font's line height, which can differ from the picture's, so the two
  // offsets are worked out separately.
  box->SetTextOffsetY(qMax(0, (geometry.height() - QFontMetrics(font).height()) / 2));
  box->SetTextOffsetX(-2);
  box->SetText(text);
  return box;
}

TImageButton* MakeDialogButton(QWidget* parent, const char* name, QPoint at, const QString& text,
                               bool primary) {
  // primary picks the "settings_button" skin, otherwise "settings_button2"; the text colour below
  // follows the same choice.
  TImageButton* b = MakeSkinButton(parent, name, primary ? "settings_button" : "settings_button2", at);
  QFont font = UiFont(0);
  font.setPixelSize(13);
  b->setFont(font);
  QPalette pal = b->palette();
  pal.setColor(QPalette::WindowText, primary ? QColor(Qt::white) : QColor(0x33, 0x33, 0x33));
  b->setPalette(pal);
  b->SetText(text);
  return b;
}

}  // namespace zefo
