#pragma once
// A clipping container whose one child, the content, scrolls in it by a
// scroll bar beside it. It keeps the position it was scrolled to, and tells
// when the mouse is over it, so the window knows which list the wheel turns.

#include <QWidget>

namespace zefo {

class TVScrollBar;

class TScrollBox : public QWidget {
  Q_OBJECT
 public:
  TScrollBox(QWidget* parent, const char* name);

  QWidget* Content() const { return FContent; }
  // The bar that scrolls the content: each position it reports is taken.
  void SetBar(TVScrollBar* bar);
  TVScrollBar* Bar() const { return FBar; }
  int Position() const { return FPosition; }
  void ScrollTo(int position);
  // Back to the top, the bar with it.
  void ScrollHome();
  // A wheel turn of `delta` (120 a notch) moves 40 pixels a notch, when the
  // bar is shown; the bar clamps and reports. In a box of rows a notch moves
  // one row, finer wheels add up to whole notches, and the box stops only at
  // the start of a row.
  void Wheel(int delta);
  // Rows `step` pixels apart; 0 for plain pixels.
  void SetRowStep(int step) { FRowStep = step; }

 signals:
  void Hovered();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QWidget* FContent;
  TVScrollBar* FBar = nullptr;
  int FPosition = 0;
  int FRowStep = 0;
  int FWheelRest = 0;  // a part of a notch not yet turned into a row
};

}  // namespace zefo
