#include "ui/widgets/PanelEx.h"

namespace zefo {

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::SetParentBackground(bool on) { setAutoFillBackground(!on); }

void TPanel::SetColor(const QColor& color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color);
  setPalette(pal);
  update();
}

QColor TPanel::Color() const { return palette().color(QPalette::Window); }

}  // namespace zefo
