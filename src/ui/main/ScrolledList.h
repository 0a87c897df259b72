#pragma once
// One page of the main window's lists (the follow list, the recently watched
// list): an entry stack with its own 8-px scroll bar on the right. The view
// scrolls by moving the entries, always so that its bottom lands on an
// entry boundary (the entries are 74 px high).

#include <QWidget>

namespace zefo {

class TPanelContainer;
class TVScrollBar;

inline constexpr int kListEntryHeight = 74;

class TScrolledList : public QWidget {
  Q_OBJECT
 public:
  // gap: room kept between the entries and the scroll bar when it shows.
  TScrolledList(QWidget* parent, const QString& name, const QString& containerName, const QString& barName,
                int gap);

  TPanelContainer* Container() const { return FContainer; }
  TVScrollBar* ScrollBar() const { return FBar; }
  // The content's offset in px (how far it is scrolled up).
  int ScrollPos() const { return FScrollPos; }

  // A turn of the mouse wheel over the window.
  void Wheel(int delta);
  // The bar's range follows the content height; the bar shows only when the
  // content is taller than the view, and the entries give up its width.
  void FitToContent();

  // The offset for a scroll-bar position: the bottom of the view on an
  // entry boundary, never above the first entry.
  static int SnapScroll(int position, int page);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnScroll(int& position);
  // Entries moved under a pointer that stood still: the one now under it
  // is highlighted, the others not.
  void RefreshHover();

  TPanelContainer* FContainer;
  TVScrollBar* FBar;
  const int FGap;
  int FScrollPos = 0;
};

}  // namespace zefo
