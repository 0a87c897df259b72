#pragma once
// Where the pop-ups go and how tall they are: a window's height and footer
// for its number of entries, and the stack of visible windows in the
// bottom-right corner of the work area. The windows only apply these.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace zefo {

constexpr int kPopupWidth = 292;
// The update entry's height; it serves for every kind of entry.
constexpr int kPopupRowHeight = 67;
// The title bar and the border around the entries.
constexpr int kPopupChromeHeight = 30;
constexpr int kPopupFooterHeight = 29;
// More entries than this are told by the footer instead of shown.
constexpr int kPopupVisibleRows = 3;
// Entries made at most, for the newest records; older records wait behind
// the footer until entries above them leave.
constexpr int kPopupLiveEntries = 5;
// The distance from the work area's right and bottom edges.
constexpr int kPopupMargin = 5;

struct TPopupHeights {
  int window = 0;
  int footer = 0;      // 0: no footer
  QString footerText;  // "还有%d条信息" when there is a footer, else empty
};

TPopupHeights PopupHeightsFor(int entries);

// The top-left points of windows of the given sizes, lowest first: the first
// 5 px from the work area's right and bottom edges, each next one directly
// above the one before and aligned with the first one's left.
//
// The stack never covers the main panel (its frame; an empty rectangle when
// it is hidden or docked away): when the panel stands where the stack would
// go, the stack stands to its left, still at the bottom, 5 px from it; in
// the corner as before when the work area has no room left of the panel.
QList<QPoint> StackPopups(const QRect& workArea, const QList<QSize>& sizes, const QRect& panel = QRect());

}  // namespace zefo
