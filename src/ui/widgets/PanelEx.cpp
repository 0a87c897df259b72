#include "ui/widgets/PanelEx.h"

namespace zefo {

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::SetParentBackground(bool on) { setAutoFillBackground(!on); }

void TPanel::SetColor(const QColor& color) {
  // A palette set again reaches every child and repaints the whole panel:
  // entries set their colour on every relayout, mostly the same one.
  if (testAttribute(Qt::WA_SetPalette) && palette().color(QPalette::Window) == color) return;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color);
  setPalette(pal);
  update();
}

QColor TPanel::Color() const { return palette().color(QPalette::Window); }

}  // namespace zefo
