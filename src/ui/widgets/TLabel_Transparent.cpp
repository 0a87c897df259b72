/*
 * A label made plain and transparent on creation; SetTransp switches background fill and
 * translucency together.
 */
#include "ui/widgets/TLabel_Transparent.h"

#include "ui/widgets/PlainText.h"

namespace zefo {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  MakePlain(this);
  SetTransp(true);
}

void TLabel::SetTransp(bool value) {
  setAutoFillBackground(!value);
  setAttribute(Qt::WA_TranslucentBackground, value);
  update();
}

}  // namespace zefo
