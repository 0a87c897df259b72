#include "ui/widgets/TLabel_Transparent.h"

namespace zefo {

TLabel::TLabel(QWidget* parent) : QLabel(parent) { SetTransp(true); }

void TLabel::SetTransp(bool value) {
  setAutoFillBackground(!value);
  setAttribute(Qt::WA_TranslucentBackground, value);
  update();
}

}  // namespace zefo
