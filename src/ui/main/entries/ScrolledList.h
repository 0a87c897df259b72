#pragma once
// One page of the main window's lists (the follow list, the recently watched
// list): rows of 74 px under an 8-px scroll bar on the right. Only the rows
// in view have widgets: the list asks the rows' owner to show a row in a
// slot, and slots are reused as the list scrolls. The view always stops so
// that its bottom lands on a row boundary.

#include <QWidget>
#include <functional>

namespace zefo {

class TVScrollBar;

inline constexpr int kListEntryHeight = 74;

class TScrolledList : public QWidget {
  Q_OBJECT
 public:
  // gap: room kept between the rows and the scroll bar when it shows.
  TScrolledList(QWidget* parent, const QString& name, const QString& barName, int gap);

  TVScrollBar* ScrollBar() const { return FBar; }
  // The content's offset in px (how far it is scrolled up).
  int ScrollPos() const { return FScrollPos; }
  int RowCount() const { return FRowCount; }
  // The width a row's widget gets.
  int RowWidth() const;

  // The rows' owner puts the widget of a row into a slot at rect (list
  // coordinates), or empties a slot that shows no row any more.
  std::function<void(int slot, int row, const QRect& rect)> ShowRow;
  std::function<void(int slot)> HideSlot;

  // The number of rows changed (the offset stays where it can); then
  // Relayout.
  void SetRowCount(int rows);
  // Shows the rows in view again (their content changed).
  void Relayout();
  // Marks every row in view for painting, after a change that moved them
  // all. Each part marks only itself otherwise, and the parts left as they
  // were cut the frame into a region of about ninety strips that go to the
  // X server one by one; the rows area whole is one rectangle.
  void RepaintRows();
  // A turn of the mouse wheel over the window.
  void Wheel(int delta);

  // The offset for a scroll-bar position: the bottom of the view on a row
  // boundary, never above the first row.
  static int SnapScroll(int position, int page);

 signals:
  // After every relayout: the rows in view may have changed under a pointer
  // that stood still.
  void RowsShown();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitScrollBar();
  void OnScroll(int& position);
  int ViewHeight() const;

  TVScrollBar* FBar;
  const int FGap;
  int FScrollPos = 0;
  int FRowCount = 0;
  int FSlotsShown = 0;
};

}  // namespace zefo
