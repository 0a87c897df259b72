#pragma once
// Edge docking and the frame of the borderless main window: dragging by the
// background and header, resizing by the top and bottom 4-px bands, and
// docking into the top screen edge (slide up until a 2-px strip remains,
// slide down when the pointer reaches it, slide up again when it leaves).
//
// Window managers keep windows that move themselves on the screen (openbox
// leaves a tenth of the window down, xfwm4 stops at the top edge), so the
// window never leaves the screen: sliding up shrinks it from the bottom while
// the body (the widget holding everything shown) moves up inside it by as
// much. What the user sees is the same as a window sliding above the top.
// Top() is the panel's top as seen (negative while slid up).
//
// TEdgeDock attaches to the main window (it becomes the window's child) and
// watches the pointer through an application-wide event filter: widgets
// without mouse tracking only report bare pointer moves to such filters.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>
#include <functional>
#include <optional>

class QTimer;
class QWidget;
class QWindow;
class QMouseEvent;

namespace zefo {

class TConfig;

// The visible strip of a docked-away window and the fold and unfold steps.
inline constexpr int kDockStrip = 2;
inline constexpr int kFoldStep = 80;
// A drop with its top at or above this folds the window into the edge.
inline constexpr int kDockDropTop = 5;
// Height of the sizing bands at the top and bottom edges.
inline constexpr int kSizingBand = 4;
// The window never gets lower than this by resizing.
inline constexpr int kMinTrackHeight = 347;

enum class THitBand { None, Top, Bottom };

// Which sizing border a pointer at screen y is on. Nothing while the window
// is docked away (folded and above the screen top): the strip must unfold,
// not resize.
[[nodiscard]] THitBand HitTestBand(int screenY, int top, int height, bool folded);

// The window height to restore from a stored value: never below the minimum,
// and not above maxHeight when that is known (> 0), so a broken settings
// file cannot make the window unusable.
[[nodiscard]] int RestoredHeight(int stored, int maxHeight);

// Where the window opens from a stored top-left corner: on the screen that
// shows most of it, moved inside that screen whole (a docked-away window
// comes back open at the top). Nothing stored, or a place no screen shows
// any more (a monitor was unplugged), gives the fallback place.
[[nodiscard]] QPoint RestoredPosition(const std::optional<QPoint>& stored, const QSize& size,
                                      const QVector<QRect>& screens, const QPoint& fallback);

enum class TDockState { Free, Folding, DockedAway, Unfolding, DockedOpen };

class TEdgeDock : public QObject {
  Q_OBJECT

 public:
  using TCursorPos = std::function<QPoint()>;
  // Ask the platform to run its move or resize loop; false when it cannot,
  // and the dock then follows the mouse itself.
  using TSystemMove = std::function<bool(QWindow*)>;
  using TSystemResize = std::function<bool(QWindow*, Qt::Edges)>;
  // Whether the left button is still held while the platform's move loop
  // runs (the loop reports nothing to the window, not even the release);
  // nothing when that cannot be told.
  using TButtonHeld = std::function<std::optional<bool>()>;
  // Where the window really is on the screen (the platform may tell the
  // window later); nothing when that cannot be told.
  using TWindowOrigin = std::function<std::optional<QPoint>(QWidget*)>;

  // Becomes a child of window, and sizes and places body (a child of window
  // holding all it shows); timers come from the delay table, so a test
  // scales the delays before creating the dock.
  TEdgeDock(QWidget* window, QWidget* body);
  ~TEdgeDock() override;

  // Besides the window background, pressing these widgets drags the window
  // (ImageBG, ImageName).
  void AddDragHandle(QWidget* handle);

  void SetCursorPosSource(TCursorPos source);
  void SetSystemMove(TSystemMove move);
  void SetSystemResize(TSystemResize resize);
  void SetButtonHeldSource(TButtonHeld source);
  // Off: a drop at the top edge leaves the window free (Wayland).
  void SetDockable(bool dockable);
  void SetWindowOriginSource(TWindowOrigin source);

  [[nodiscard]] bool Folded() const { return FFolded; }
  [[nodiscard]] TDockState State() const;
  [[nodiscard]] int Top() const;
  // The panel's height, also while part of it is slid above the top.
  [[nodiscard]] int PanelHeight() const;
  // The panel as seen on the screen, whole (also the part slid up).
  [[nodiscard]] QRect PanelGeometry() const;
  [[nodiscard]] bool FoldRunning() const;
  [[nodiscard]] bool UnfoldRunning() const;
  [[nodiscard]] bool PointerTestRunning() const;
  [[nodiscard]] bool Dragging() const { return FDrag != TDrag::None; }

  // Places the panel's top; below zero the panel is slid up by as much.
  void SetTop(int top);
  // ShowMainForm: a docked-away window slides down.
  void StartUnfold();
  // Minimise button or hiding to the tray: the window is free again.
  void WindowHidden();
  // The user dropped the window after a drag.
  void Dropped();

  void RestoreHeight(const TConfig& config);
  void StoreHeight(TConfig& config) const;

 public slots:
  void TimerFoldTimer();
  void TimerUnFoldTimer();
  void TimerMouseInClientTimer();
  // While the platform's move loop runs: is the button up (the drop)? After
  // it: does the window know where it was put yet?
  void TimerMoveLoopTimer();
  // The pointer has left the window.
  void PointerLeft();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Pending: pressed on the background, not moved yet. Settling: the
  // platform's move loop is over; the drop waits until the window knows
  // where it was put.
  enum class TDrag { None, Pending, Manual, System, Settling, ResizeTop, ResizeBottom };

  [[nodiscard]] bool TimerRuns() const;
  [[nodiscard]] bool IsDragSource(QWidget* widget, const QPoint& localPos) const;
  void StartFold();
  void StartUnfoldIfFolded();
  void TestPointerOutside();
  void PointerMoved(const QPoint& globalPos);
  void UpdateSizingCursor(THitBand band);
  bool MousePressed(QWidget* widget, QMouseEvent* event);
  void MouseMovedWhileDragging(const QPoint& globalPos);
  void BeginDrag(const QPoint& globalPos);
  void StartMove();
  bool BeginResize(THitBand band, const QPoint& globalPos);
  void EndDrag();
  void Settle();

  QWidget* FWindow;
  QWidget* FBody;
  QVector<QPointer<QWidget>> FDragHandles;
  TCursorPos FCursorPos;
  TSystemMove FSystemMove;
  TSystemResize FSystemResize;
  TButtonHeld FButtonHeld;
  TWindowOrigin FWindowOrigin;

  bool FFolded = false;
  // How much of the panel is slid above the screen top (0: whole).
  int FHidden = 0;
  QTimer* TimerFold;
  QTimer* TimerUnFold;
  QTimer* TimerMouseInClient;
  QTimer* TimerMoveLoop;
  bool FDockable;

  TDrag FDrag = TDrag::None;
  // The last press, to tell it from its copies sent up to the parents.
  QPointer<QWidget> FPressWidget;
  QPoint FPressGlobal;
  quint64 FPressTime = 0;
  int FSettleTicks = 0;
  QPoint FDragStartGlobal;
  QRect FDragStartGeometry;
  bool FSizingCursor = false;
};

}  // namespace zefo
