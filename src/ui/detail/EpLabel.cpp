/*
 * Keeps an episode label's colours in its palette. Colors sets a background and text pair, and the
 * played flag and the selection choose which pair is used. Hovering shows the selected pair until
 * the mouse leaves. paintEvent outlines labels that are idle and unplayed. TEpLabel2 overwrites
 * the colour fields after the base constructor has run, then applies them again.
 */
#include "ui/detail/EpLabel.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>

#include "ui/detail/DetailStyle.h"

namespace zefo {

TEpLabel::TEpLabel(QWidget* parent) : TColoredLabel(parent) {
  resize(46, 30);
  setAlignment(Qt::AlignCenter);
  setFont(DetailFont(14));
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
  Colors(CL_BG_PLAYED, CL_TX_NOTSELECTED);
}

void TEpLabel::Colors(const QColor& background, const QColor& text) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, background);
  pal.setColor(QPalette::WindowText, text);
  setPalette(pal);
}

void TEpLabel::NotSelectedColors() { Colors(FPlayed ? CL_BG_PLAYED : CL_BG_NOTPLAYED, CL_TX_NOTSELECTED); }

void TEpLabel::SetPlayed(bool value) {
  FPlayed = value;
  NotSelectedColors();
  // Reapplies the selection so a selected label keeps its selected colours after the played
  // change.
  SetSelected(Selected());
}

void TEpLabel::SetSelected(bool value) {
  TColoredLabel::SetSelected(value);
  if (value)
    Colors(CL_BG_SELECTED, CL_TX_SELECTED);
  else
    NotSelectedColors();
  update();
}

// Hovering gives the selected look; leaving restores the idle pair unless the label is selected.
void TEpLabel::enterEvent(QEnterEvent*) { Colors(CL_BG_SELECTED, CL_TX_SELECTED); }

void TEpLabel::leaveEvent(QEvent*) {
  if (!Selected()) NotSelectedColors();
}

void TEpLabel::paintEvent(QPaintEvent* event) {
  TColoredLabel::paintEvent(event);
  // Only labels that are unplayed, unselected and not hovered get the outline; the -1 adjustment
  // keeps the right and bottom edges inside the widget.
  if (FPlayed || Selected() || underMouse()) return;
  QPainter painter(this);
  painter.setPen(CL_LN_NOTPLAYED);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TEpLabel2::TEpLabel2(QWidget* parent) : TEpLabel(parent) {
  CL_BG_PLAYED = QColor(0x30, 0x34, 0x3C);
  CL_BG_NOTPLAYED = QColor(0x22, 0x24, 0x2B);
  CL_TX_NOTSELECTED = Qt::white;
  CL_LN_NOTPLAYED = QColor(0x3D, 0x41, 0x49);
  Colors(CL_BG_PLAYED, CL_TX_NOTSELECTED);
}

void SetEpText(TEpLabel* label, const QString& text) {
  // A long episode with a part marker ("1024-2") takes a smaller font
  // rather than leaving the label.
  QFont font = DetailFont(14);
  // Shrinks one pixel at a time while the text is wider than the label less 4 px, stopping at 9 px
  // even if it still overflows.
  while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(text) > label->width() - 4)
    font.setPixelSize(font.pixelSize() - 1);
  label->setFont(font);
  label->setText(text);
}

}  // namespace zefo
