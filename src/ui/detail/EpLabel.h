#pragma once
// An episode to click: in the detail panel's grid (light) or in the play
// panel's episode selector (dark).

#include <QColor>

#include "ui/widgets/ColoredLabel.h"

namespace zefo {

class TEpLabel : public TColoredLabel {
  Q_OBJECT
 public:
  explicit TEpLabel(QWidget* parent = nullptr);

  bool Played() const { return FPlayed; }
  void SetPlayed(bool value);
  void SetSelected(bool value);

  QColor CL_BG_PLAYED{0xE4, 0xE8, 0xEC};
  QColor CL_BG_NOTPLAYED{0xFA, 0xFB, 0xFB};
  QColor CL_BG_SELECTED{0x72, 0xBE, 0x77};
  QColor CL_TX_SELECTED{Qt::white};
  QColor CL_TX_NOTSELECTED{0x33, 0x3B, 0x46};
  QColor CL_LN_NOTPLAYED{0xBB, 0xBB, 0xBB};
  QString Episode;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void Colors(const QColor& background, const QColor& text);
  void NotSelectedColors();

 private:
  bool FPlayed = false;
};

// An episode of the play panel's dark selector.
class TEpLabel2 : public TEpLabel {
  Q_OBJECT
 public:
  explicit TEpLabel2(QWidget* parent = nullptr);
};

// Gives `label` a numbered episode's text, in a font small enough for the
// label.
void SetEpText(TEpLabel* label, const QString& text);

}  // namespace zefo
