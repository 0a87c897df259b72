#pragma once
// Edge docking and the frame of the borderless main window: dragging by the
// background and header, resizing by the top and bottom 4-px bands, and
// docking into the top screen edge (slide up until a 2-px strip remains,
// slide down when the pointer reaches it, slide up again when it leaves).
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

  // Becomes a child of window; timers come from the delay table, so a test
  // scales the delays before creating the dock.
  explicit TEdgeDock(QWidget* window);
  ~TEdgeDock() override;

  // Besides the window background, pressing these widgets drags the window
  // (ImageBG, ImageName).
  void AddDragHandle(QWidget* handle);

  void SetCursorPosSource(TCursorPos source);
  void SetSystemMove(TSystemMove move);
  void SetSystemResize(TSystemResize resize);

  [[nodiscard]] bool Folded() const { return FFolded; }
  [[nodiscard]] TDockState State() const;
  [[nodiscard]] int Top() const;
  [[nodiscard]] bool FoldRunning() const;
  [[nodiscard]] bool UnfoldRunning() const;
  [[nodiscard]] bool PointerTestRunning() const;
  [[nodiscard]] bool Dragging() const { return FDrag != TDrag::None; }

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
  // The pointer has left the window.
  void PointerLeft();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TDrag { None, Manual, System, ResizeTop, ResizeBottom };

  [[nodiscard]] bool TimerRuns() const;
  [[nodiscard]] bool IsDragSource(QWidget* widget, const QPoint& localPos) const;
  void SetTop(int top);
  void StartFold();
  void StartUnfoldIfFolded();
  void TestPointerOutside();
  void PointerMoved(const QPoint& globalPos);
  void UpdateSizingCursor(THitBand band);
  bool MousePressed(QWidget* widget, QMouseEvent* event);
  void MouseMovedWhileDragging(const QPoint& globalPos);
  void BeginDrag(const QPoint& globalPos);
  bool BeginResize(THitBand band, const QPoint& globalPos);
  void EndDrag();

  QWidget* FWindow;
  QVector<QPointer<QWidget>> FDragHandles;
  TCursorPos FCursorPos;
  TSystemMove FSystemMove;
  TSystemResize FSystemResize;

  bool FFolded = false;
  QTimer* TimerFold;
  QTimer* TimerUnFold;
  QTimer* TimerMouseInClient;

  TDrag FDrag = TDrag::None;
  QPoint FDragStartGlobal;
  QRect FDragStartGeometry;
  bool FSizingCursor = false;
};

}  // namespace zefo
