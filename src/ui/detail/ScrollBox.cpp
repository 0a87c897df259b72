#include "ui/detail/ScrollBox.h"

#include <QMouseEvent>

#include "ui/widgets/VScrollBar.h"

namespace zefo {

TScrollBox::TScrollBox(QWidget* parent, const char* name) : QWidget(parent), FContent(new QWidget(this)) {
  setObjectName(QLatin1String(name));
  setMouseTracking(true);
}

void TScrollBox::SetBar(TVScrollBar* bar) {
  FBar = bar;
  bar->m_OnScroll = [this](TVScrollBar*, int& position) { ScrollTo(position); };
}

void TScrollBox::ScrollTo(int position) {
  FContent->move(0, -position);
  FPosition = position;
}

void TScrollBox::ScrollHome() {
  if (FBar) FBar->SetPosition(0);
  ScrollTo(0);
}

void TScrollBox::Wheel(int delta) {
  if (!FBar || !FBar->isVisible()) return;
  if (FRowStep <= 0) {
    FBar->SetPosition(FPosition - delta / 3);
    return;
  }
  FWheelRest += delta;
  const int rows = FWheelRest / 120;
  if (rows == 0) return;
  FWheelRest -= rows * 120;
  // From the row in view (a bar dragged part-way counts from the row it
  // shows) to the start of the next one.
  const int row = rows > 0 ? (FPosition + FRowStep - 1) / FRowStep : FPosition / FRowStep;
  FBar->SetPosition((row - rows) * FRowStep);
}

void TScrollBox::enterEvent(QEnterEvent* event) {
  emit Hovered();
  QWidget::enterEvent(event);
}

void TScrollBox::mouseMoveEvent(QMouseEvent* event) {
  emit Hovered();
  QWidget::mouseMoveEvent(event);  // on to the window, which shows the resize zones
}

}  // namespace zefo
