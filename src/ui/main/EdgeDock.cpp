#include "ui/main/EdgeDock.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/WindowManagerProbe.h"
#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "shell/Delays.h"

namespace zefo {
namespace {

// The unfold steps slow down near the edge: +80, then +60, then +30, and the
// last tick lands on the screen top.
constexpr int kUnfoldStopAbove = -30;
constexpr int kUnfoldSlowAbove = -50;
constexpr int kUnfoldMediumAbove = -80;
constexpr int kUnfoldSlowStep = 30;
constexpr int kUnfoldMediumStep = 60;
// After a move loop, ticks to wait at most for the window to learn where the
// manager put it.
constexpr int kSettleTicks = 25;

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QTimer* MakeTimer(QObject* parent, TDelay delay) {
  auto* timer = new QTimer(parent);
  timer->setInterval(DelayMs(delay));
  return timer;
}

}  // namespace

THitBand HitTestBand(int screenY, int top, int height, bool folded) {
  if (folded && top < 0) return THitBand::None;
  if (screenY <= top + kSizingBand) return THitBand::Top;
  if (screenY >= top + height - kSizingBand) return THitBand::Bottom;
  return THitBand::None;
}

int RestoredHeight(int stored, int maxHeight) {
  int height = std::max(stored, kMinTrackHeight);
  if (maxHeight >= kMinTrackHeight) height = std::min(height, maxHeight);
  return height;
}

QPoint RestoredPosition(const std::optional<QPoint>& stored, const QSize& size, const QVector<QRect>& screens,
                        const QPoint& fallback) {
  if (!stored) return fallback;
  const QRect window(*stored, size);
  QRect best;
  qint64 bestArea = 0;
  for (const QRect& screen : screens) {
    const QRect shown = screen.intersected(window);
    const qint64 area = shown.isValid() ? qint64(shown.width()) * shown.height() : 0;
    if (area > bestArea) {
      bestArea = area;
      best = screen;
    }
  }
  if (bestArea == 0) return fallback;
  // A window larger than the screen keeps its top-left corner on it.
  const int x = std::max(best.left(), std::min(window.left(), best.right() + 1 - size.width()));
  const int y = std::max(best.top(), std::min(window.top(), best.bottom() + 1 - size.height()));
  return {x, y};
}

TEdgeDock::TEdgeDock(QWidget* window, QWidget* body)
    : QObject(window),
      FWindow(window),
      FBody(body),
      FCursorPos([] { return QCursor::pos(); }),
      FSystemMove([](QWindow* w) { return w && w->startSystemMove(); }),
      FSystemResize([](QWindow* w, Qt::Edges edges) { return w && w->startSystemResize(edges); }),
      FButtonHeld([]() -> std::optional<bool> { return OnX11() ? IsLeftButtonDown() : std::nullopt; }),
      FWindowOrigin([](QWidget* w) -> std::optional<QPoint> {
        return OnX11() ? WindowOrigin(w->winId()) : std::nullopt;
      }),
      TimerFold(MakeTimer(this, TDelay::FoldTick)),
      TimerUnFold(MakeTimer(this, TDelay::FoldTick)),
      TimerMouseInClient(MakeTimer(this, TDelay::PointerTest)),
      TimerMoveLoop(MakeTimer(this, TDelay::FoldTick)),
      // Wayland lets no client place its window, so none can slide into an edge.
      FDockable(QGuiApplication::platformName() != QLatin1String("wayland")) {
  connect(TimerFold, &QTimer::timeout, this, &TEdgeDock::TimerFoldTimer);
  connect(TimerUnFold, &QTimer::timeout, this, &TEdgeDock::TimerUnFoldTimer);
  connect(TimerMouseInClient, &QTimer::timeout, this, &TEdgeDock::TimerMouseInClientTimer);
  connect(TimerMoveLoop, &QTimer::timeout, this, &TEdgeDock::TimerMoveLoopTimer);
  FWindow->setMinimumHeight(kMinTrackHeight);
  FBody->setGeometry(FWindow->rect());
  // The pointer test runs only while the panel is docked and slid out: an
  // idle panel wakes nobody.
  qApp->installEventFilter(this);
}

TEdgeDock::~TEdgeDock() { qApp->removeEventFilter(this); }

void TEdgeDock::AddDragHandle(QWidget* handle) {
  // Presses are matched against the window when they happen, so a handle may
  // be added before it is placed in the window.
  if (handle) FDragHandles.append(handle);
}

void TEdgeDock::SetCursorPosSource(TCursorPos source) {
  if (source) FCursorPos = std::move(source);
}
void TEdgeDock::SetSystemMove(TSystemMove move) {
  if (move) FSystemMove = std::move(move);
}
void TEdgeDock::SetSystemResize(TSystemResize resize) {
  if (resize) FSystemResize = std::move(resize);
}
void TEdgeDock::SetDockable(bool dockable) { FDockable = dockable; }
void TEdgeDock::SetButtonHeldSource(TButtonHeld source) {
  if (source) FButtonHeld = std::move(source);
}
void TEdgeDock::SetWindowOriginSource(TWindowOrigin source) {
  if (source) FWindowOrigin = std::move(source);
}

int TEdgeDock::Top() const { return FHidden > 0 ? -FHidden : FWindow->y(); }
int TEdgeDock::PanelHeight() const { return FBody->height(); }
QRect TEdgeDock::PanelGeometry() const { return {FWindow->x(), Top(), FWindow->width(), PanelHeight()}; }
bool TEdgeDock::FoldRunning() const { return TimerFold->isActive(); }
bool TEdgeDock::UnfoldRunning() const { return TimerUnFold->isActive(); }
bool TEdgeDock::PointerTestRunning() const { return TimerMouseInClient->isActive(); }
bool TEdgeDock::TimerRuns() const { return TimerFold->isActive() || TimerUnFold->isActive(); }

TDockState TEdgeDock::State() const {
  if (TimerFold->isActive()) return TDockState::Folding;
  if (TimerUnFold->isActive()) return TDockState::Unfolding;
  if (!FFolded) return TDockState::Free;
  return Top() < 0 ? TDockState::DockedAway : TDockState::DockedOpen;
}

void TEdgeDock::SetTop(int top) {
  const int height = PanelHeight();
  if (top >= 0) {
    if (FHidden == 0) {
      FWindow->move(FWindow->x(), top);
      return;
    }
    // Whole again: the body fills the window from here on.
    FHidden = 0;
    FWindow->setGeometry(FWindow->x(), top, FWindow->width(), height);
    FBody->setGeometry(0, 0, FWindow->width(), height);
    FWindow->setMinimumHeight(kMinTrackHeight);
    return;
  }
  if (FHidden == 0) FWindow->setMinimumHeight(1);
  FHidden = -top;
  // The window keeps its top at the screen edge and shows the bottom of the
  // body; past the strip (one tick of a fold) a pixel row stays, as X
  // windows cannot be empty.
  FWindow->setGeometry(FWindow->x(), 0, FWindow->width(), std::max(height - FHidden, 1));
  FBody->move(0, -FHidden);
}

void TEdgeDock::StartFold() {
  TimerUnFold->stop();
  TimerFold->start();
}

void TEdgeDock::StartUnfoldIfFolded() {
  if (FFolded && !TimerRuns()) TimerUnFold->start();
}

void TEdgeDock::StartUnfold() { StartUnfoldIfFolded(); }

void TEdgeDock::WindowHidden() {
  // A hidden window must come back whole: a fold still running would set the
  // docked state again behind the user's back, and a window hidden while
  // slid up would return out of reach.
  TimerFold->stop();
  TimerUnFold->stop();
  TimerMouseInClient->stop();
  FFolded = false;
  if (Top() < 0) SetTop(0);
}

void TEdgeDock::Dropped() {
  if (Top() > kDockDropTop || !FDockable) {
    FFolded = false;
    TimerMouseInClient->stop();
    LogLow(QStringLiteral("TEdgeDock.Dropped: free at top %1").arg(Top()));
  } else {
    StartFold();
  }
}

void TEdgeDock::TimerFoldTimer() {
  TimerUnFold->stop();
  const int dockedTop = kDockStrip - PanelHeight();
  // At or past the docked position: snap to it. A fold that starts while the
  // window is already docked away must not slide it off the screen.
  if (Top() <= dockedTop) {
    // Docked away before the last step, so that what watches the window's
    // size sees the end state.
    TimerFold->stop();
    FFolded = true;
    TimerMouseInClient->stop();
    SetTop(dockedTop);
    return;
  }
  SetTop(Top() - kFoldStep);
}

void TEdgeDock::TimerUnFoldTimer() {
  TimerFold->stop();
  if (!FFolded) {
    TimerUnFold->stop();
    return;
  }
  const int top = Top();
  if (top > kUnfoldStopAbove) {
    TimerUnFold->stop();
    SetTop(0);
    TimerMouseInClient->start();
  } else if (top > kUnfoldSlowAbove) {
    SetTop(top + kUnfoldSlowStep);
  } else if (top > kUnfoldMediumAbove) {
    SetTop(top + kUnfoldMediumStep);
  } else {
    SetTop(top + kFoldStep);
  }
}

void TEdgeDock::TimerMouseInClientTimer() { TestPointerOutside(); }

void TEdgeDock::TimerMoveLoopTimer() {
  if (FDrag == TDrag::Settling) {
    Settle();
  } else if (FDrag == TDrag::System) {
    const std::optional<bool> held = FButtonHeld();
    // Unknown: the next pointer report ends the loop instead.
    if (!held) TimerMoveLoop->stop();
    if (held == false) EndDrag();
  } else {
    TimerMoveLoop->stop();
  }
}

void TEdgeDock::Settle() {
  // Qt learns the window's place when the manager reports it, which may be
  // after the release: the drop is decided on the place the server knows.
  const std::optional<QPoint> origin = FWindowOrigin(FWindow);
  const bool known = !origin || *origin == FWindow->pos();
  if (!known && ++FSettleTicks < kSettleTicks) {
    if (!TimerMoveLoop->isActive()) TimerMoveLoop->start();
    return;
  }
  TimerMoveLoop->stop();
  FDrag = TDrag::None;
  if (FWindow->pos() != FDragStartGeometry.topLeft()) Dropped();
}

void TEdgeDock::PointerLeft() { TestPointerOutside(); }

void TEdgeDock::TestPointerOutside() {
  // While a drag runs the pointer may trail the window; the drop decides.
  if (!FFolded || TimerRuns() || FDrag != TDrag::None) return;
  const QPoint client = FWindow->mapFromGlobal(FCursorPos());
  if (!FWindow->rect().contains(client)) StartFold();
}

void TEdgeDock::PointerMoved(const QPoint& globalPos) {
  if (FWindow->isVisible() && !FWindow->isActiveWindow()) FWindow->activateWindow();
  UpdateSizingCursor(HitTestBand(globalPos.y(), Top(), PanelHeight(), FFolded));
  // The bottom band of the panel: while docked away, that is the strip.
  if (FBody->mapFromGlobal(globalPos).y() > PanelHeight() - kSizingBand) StartUnfoldIfFolded();
}

void TEdgeDock::UpdateSizingCursor(THitBand band) {
  const bool sizing = band != THitBand::None;
  if (sizing == FSizingCursor) return;
  FSizingCursor = sizing;
  if (sizing)
    FWindow->setCursor(Qt::SizeVerCursor);
  else
    FWindow->unsetCursor();
}

bool TEdgeDock::IsDragSource(QWidget* widget, const QPoint& localPos) const {
  // Only a press on the surface itself counts: presses that a child ignored
  // come up to its parent, and those are not presses on the background.
  const bool candidate = widget == FWindow || widget == FBody ||
                         std::any_of(FDragHandles.begin(), FDragHandles.end(),
                                     [widget](const QPointer<QWidget>& h) { return h == widget; });
  return candidate && widget->childAt(localPos) == nullptr;
}

bool TEdgeDock::MousePressed(QWidget* widget, QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  // A press its widget ignored comes up to each parent in turn; that is the
  // same press, and must neither end nor start a drag.
  const bool samePress = FPressWidget && widget != FPressWidget && widget->isAncestorOf(FPressWidget) &&
                         global == FPressGlobal && event->timestamp() == FPressTime;
  if (samePress) return false;
  FPressWidget = widget;
  FPressGlobal = global;
  FPressTime = event->timestamp();
  // A new press means any earlier move loop is over.
  if (FDrag == TDrag::System) EndDrag();
  if (FDrag == TDrag::Settling) {
    FSettleTicks = kSettleTicks;
    Settle();
  }
  if (event->button() != Qt::LeftButton || FDrag != TDrag::None) return false;
  const THitBand band = HitTestBand(global.y(), Top(), PanelHeight(), FFolded);
  if (band != THitBand::None) return BeginResize(band, global);
  // The strip of a slid-up panel unfolds; it is not a handle.
  if (FHidden > 0) return false;
  if (IsDragSource(widget, event->position().toPoint())) BeginDrag(global);
  return false;
}

void TEdgeDock::BeginDrag(const QPoint& globalPos) {
  // A drag once the pointer has moved: a click (on the profile name lying
  // on the header, say) must not start the manager's move loop, which takes
  // the pointer and closes the menu the click opens.
  FDragStartGlobal = globalPos;
  FDragStartGeometry = FWindow->geometry();
  FDrag = TDrag::Pending;
}

void TEdgeDock::StartMove() {
  TimerFold->stop();
  TimerUnFold->stop();
  FDrag = FSystemMove(FWindow->windowHandle()) ? TDrag::System : TDrag::Manual;
  if (FDrag == TDrag::System) TimerMoveLoop->start();
}

bool TEdgeDock::BeginResize(THitBand band, const QPoint& globalPos) {
  const Qt::Edges edge = band == THitBand::Top ? Qt::TopEdge : Qt::BottomEdge;
  if (FSystemResize(FWindow->windowHandle(), edge)) return true;
  FDragStartGlobal = globalPos;
  FDragStartGeometry = FWindow->geometry();
  FDrag = band == THitBand::Top ? TDrag::ResizeTop : TDrag::ResizeBottom;
  return true;
}

void TEdgeDock::MouseMovedWhileDragging(const QPoint& globalPos) {
  const int dy = globalPos.y() - FDragStartGlobal.y();
  const QRect& start = FDragStartGeometry;
  const int minH = std::max(FWindow->minimumHeight(), kMinTrackHeight);
  const int maxH = std::max(FWindow->maximumHeight(), minH);
  switch (FDrag) {
    case TDrag::Pending:
      if ((globalPos - FDragStartGlobal).manhattanLength() < QApplication::startDragDistance()) break;
      StartMove();
      if (FDrag == TDrag::Manual) FWindow->move(start.topLeft() + (globalPos - FDragStartGlobal));
      break;
    case TDrag::Manual:
      FWindow->move(start.topLeft() + (globalPos - FDragStartGlobal));
      break;
    case TDrag::ResizeBottom:
      FWindow->resize(start.width(), std::clamp(start.height() + dy, minH, maxH));
      break;
    case TDrag::ResizeTop: {
      // The bottom edge stays where it is.
      const int height = std::clamp(start.height() - dy, minH, maxH);
      FWindow->setGeometry(start.x(), start.bottom() + 1 - height, start.width(), height);
      break;
    }
    case TDrag::None:
    case TDrag::System:
    case TDrag::Settling:
      break;
  }
}

void TEdgeDock::EndDrag() {
  // A click is not a drop: a panel that did not move (a press and release
  // on the header of a panel at the top) stays where it is.
  switch (FDrag) {
    case TDrag::System:
      FDrag = TDrag::Settling;
      FSettleTicks = 0;
      Settle();
      break;
    case TDrag::Manual:
      FDrag = TDrag::None;
      if (FWindow->pos() != FDragStartGeometry.topLeft()) Dropped();
      break;
    case TDrag::Pending:  // a click
    case TDrag::ResizeTop:
    case TDrag::ResizeBottom:
      FDrag = TDrag::None;
      break;
    case TDrag::None:
    case TDrag::Settling:
      break;
  }
}

void TEdgeDock::RestoreHeight(const TConfig& config) {
  const QScreen* screen = FWindow->screen();
  const int maxHeight = screen ? screen->virtualGeometry().height() : 0;
  FWindow->resize(FWindow->width(), RestoredHeight(config.Height(), maxHeight));
}

void TEdgeDock::StoreHeight(TConfig& config) const { config.SetHeight(PanelHeight()); }

bool TEdgeDock::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The body fills the whole window; while slid up it keeps its height.
  if (watched == FWindow && type == QEvent::Resize && FHidden == 0) {
    FBody->setGeometry(FWindow->rect());
    return false;
  }
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::Enter && type != QEvent::Leave)
    return false;
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != FWindow) return false;

  switch (type) {
    case QEvent::Enter:
      if (widget != FWindow) return false;
      // Coming back after the platform's move loop: the window was dropped.
      if (FDrag == TDrag::System) EndDrag();
      StartUnfoldIfFolded();
      return false;
    case QEvent::Leave:
      if (widget == FWindow) PointerLeft();
      return false;
    case QEvent::MouseButtonPress:
      return MousePressed(widget, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) EndDrag();
      return false;
    default:
      break;
  }

  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  if (FDrag == TDrag::System) {
    // The platform ran the move loop; the first bare move after it is the drop.
    if (mouse->buttons() != Qt::NoButton) return false;
    EndDrag();
  } else if (FDrag != TDrag::None && FDrag != TDrag::Settling) {
    if (mouse->buttons() & Qt::LeftButton) {
      MouseMovedWhileDragging(global);
      return false;
    }
    // The release went elsewhere: the drag is over.
    EndDrag();
  }
  PointerMoved(global);
  return false;
}

}  // namespace zefo
