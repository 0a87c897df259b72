/*
 * Gives frameless dialogs their title bar and window behaviour. A hidden template form holds the
 * skinned title image, icon, caption and caption buttons, and each TZFCommonForm builds its own
 * copies from the template's pictures, fonts and positions. TWindowFrame supplies what a frameless
 * window lacks: moves and edge resizes done by the system, a double-click on a title to toggle
 * maximise, and max/restore buttons that swap visibility. The free helpers find which border edges
 * a point lies in, which cursor those edges show, and whether a press landed on a button and so
 * should not start a move.
 */
#include "ui/widgets/CommonForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/TLabel_Transparent.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

// The width the template is laid out at. Caption button positions are measured against it.
constexpr int kTemplateWidth = 488;

}  // namespace

// Walks up from the deepest child under pos to the form, so a press anywhere inside an image
// button or image check box counts. A press on the form itself gives false.
bool PressOnControl(const QWidget& form, QPoint pos) {
  for (const QWidget* w = form.childAt(pos); w && w != &form; w = w->parentWidget())
    if (qobject_cast<const TImageButton*>(w) || qobject_cast<const TImgCheckBox*>(w)) return true;
  return false;
}

// Returns the edges within zone pixels of the border, two at a corner. For example, a 400x300
// window with zone 4 and pos (398,2) gives RightEdge|TopEdge. A maximised window gets an empty
// set, so it never resizes.
Qt::Edges ResizeEdgesAt(const QWidget& window, QPoint pos, int zone) {
  Qt::Edges edges;
  if (window.isMaximized()) return edges;
  if (pos.x() <= zone) edges |= Qt::LeftEdge;
  if (pos.x() >= window.width() - zone) edges |= Qt::RightEdge;
  if (pos.y() <= zone) edges |= Qt::TopEdge;
  if (pos.y() >= window.height() - zone) edges |= Qt::BottomEdge;
  return edges;
}

// Corners are tested before single edges: top-left and bottom-right get one diagonal, top-right
// and bottom-left the other. An empty set gives the arrow.
Qt::CursorShape CursorForEdges(Qt::Edges e) {
  if ((e & Qt::LeftEdge && e & Qt::TopEdge) || (e & Qt::RightEdge && e & Qt::BottomEdge))
    return Qt::SizeFDiagCursor;
  if ((e & Qt::RightEdge && e & Qt::TopEdge) || (e & Qt::LeftEdge && e & Qt::BottomEdge))
    return Qt::SizeBDiagCursor;
  if (e & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
  if (e & (Qt::TopEdge | Qt::BottomEdge)) return Qt::SizeVerCursor;
  return Qt::ArrowCursor;
}

// FSystemMove defaults to the platform's startSystemMove on the window handle.
TWindowFrame::TWindowFrame(QWidget& window)
    : QObject(&window), FWindow(window), FSystemMove([](QWindow* w) { w->startSystemMove(); }) {}

// Both buttons must be non-null because they are connected at once.
void TWindowFrame::SetButtons(TImageButton* maximize, TImageButton* restore) {
  FButtonMax = maximize;
  FButtonRestore = restore;
  connect(maximize, &TImageButton::Clicked, this, &TWindowFrame::Maximize);
  connect(restore, &TImageButton::Clicked, this, &TWindowFrame::Restore);
}

// A zone of zero or less turns off both edge resizing and the resize cursor. Mouse tracking lets
// ShowResizeCursor receive moves while no button is held.
void TWindowFrame::SetResizeZone(int zone) {
  FResizeZone = zone;
  if (zone > 0) FWindow.setMouseTracking(true);  // the cursor shows the zones
}

// The filter lets eventFilter catch double-clicks on title. toggle chooses whether the
// double-click follows the window state or the visible button.
void TWindowFrame::AddTitle(QWidget* title, TToggle toggle) {
  FTitles.insert(title, toggle);
  title->installEventFilter(this);
}

// True only when a system resize began, and callers then skip the move. False with no zone, no
// edge under pos, or no native window yet.
bool TWindowFrame::StartResize(QPoint pos) {
  if (FResizeZone <= 0) return false;
  const Qt::Edges edges = ResizeEdgesAt(FWindow, pos, FResizeZone);
  if (!edges || !FWindow.windowHandle()) return false;
  FWindow.windowHandle()->startSystemResize(edges);
  return true;
}

void TWindowFrame::ShowResizeCursor(QPoint pos) {
  if (FResizeZone <= 0) return;
  const Qt::CursorShape shape = CursorForEdges(ResizeEdgesAt(FWindow, pos, FResizeZone));
  if (shape == Qt::ArrowCursor)
    FWindow.unsetCursor();
  else
    FWindow.setCursor(shape);
}

// Does nothing until the widget has a native window.
void TWindowFrame::Move() {
  if (FWindow.windowHandle()) FSystemMove(FWindow.windowHandle());
}

void TWindowFrame::Maximize() {
  // The work area is set before the window is maximised, not after: a window
  // manager takes a geometry set on a maximised window for a move out of that
  // state (restoring would then do nothing), and without a manager the
  // geometry is all there is. So the manager records the work area as the
  // geometry to go back to, and Restore puts the window's own back.
  if (FFillsWorkArea && !FWindow.isMaximized())
    if (const QScreen* s = FWindow.screen()) {
      // Kept so that Restore puts back the window's own geometry rather than the work area.
      FNormalGeometry = FWindow.geometry();
      FWindow.setGeometry(s->availableGeometry());
    }
  FWindow.showMaximized();
  if (FButtonMax) FButtonMax->hide();
  if (FButtonRestore) FButtonRestore->show();
}

void TWindowFrame::Restore() {
  FWindow.showNormal();
  // FNormalGeometry is set only by Maximize when FFillsWorkArea is on. Otherwise it is invalid and
  // the geometry from showNormal stands. Clearing it stops a later restore from reusing it.
  if (FNormalGeometry.isValid()) FWindow.setGeometry(FNormalGeometry);
  FNormalGeometry = QRect();
  if (FButtonRestore) FButtonRestore->hide();
  if (FButtonMax) FButtonMax->show();
}

// tgByState follows the real window state. Otherwise the visible button decides, so a double-click
// does what clicking it would, and nothing happens when neither button is visible.
void TWindowFrame::Toggle(TToggle toggle) {
  if (toggle == tgByState)
    FWindow.isMaximized() ? Restore() : Maximize();
  else if (FButtonMax && FButtonMax->isVisible())
    Maximize();
  else if (FButtonRestore && FButtonRestore->isVisible())
    Restore();
}

// The double-click on a registered title is consumed, so the title widget never receives it.
bool TWindowFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && FTitles.contains(watched)) {
    Toggle(FTitles.value(watched));
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// A tool window kept hidden, used only as the source of pictures, fonts and positions.
TCommonInstForm::TCommonInstForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("CommonInstForm"));
  resize(kTemplateWidth, 300);
  // The title image spans the template width less a one-pixel border on each side.
  ImageTitle = MakeSkinImage(this, "ImageTitle", {1, 1, kTemplateWidth - 2, 29}, "dialog_title");
  ImageIcon = MakeChild<TQualityImage>(this, "ImageIcon", {8, 7, 18, 17});
  LabelCaption = MakeChild<QLabel>(this, "LabelCaption", {30, 5, 200, 20});
  LabelCaption->setText(QStringLiteral("标题"));
  QFont font = UiFont();
  font.setPixelSize(13);
  LabelCaption->setFont(font);
  QPalette pal = LabelCaption->palette();
  pal.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
  LabelCaption->setPalette(pal);
  // With kTemplateWidth 488, the close button's right edge sits 488 - 461 - 21 = 6 pixels from the
  // border.
  ButtonClose = MakeSkinButton(this, "ButtonClose", "btn_close", {461, 4}, {21, 21});
  ButtonMin = MakeSkinButton(this, "ButtonMin", "btn_min", {416, 8}, {18, 17});
  ButtonMax = MakeSkinButton(this, "ButtonMax", "btn_max", {440, 6}, {18, 17});
  // Restore shares Max's place, and only one of the two is shown at a time.
  ButtonRestore = MakeSkinButton(this, "ButtonRestore", "btn_restore", {440, 7}, {18, 17});
  ButtonRestore->hide();
}

// Made on the first call and kept for the life of the process. It has no parent.
TCommonInstForm* TCommonInstForm::Instance() {
  static TCommonInstForm* form = new TCommonInstForm;  // hidden, for the process
  return form;
}

// The template's parts are copied, not reparented, so each form owns its widgets and the template
// stays intact.
TZFCommonForm::TZFCommonForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  const TCommonInstForm* t = TCommonInstForm::Instance();
  FImageTitle = new TQualityImage(this);
  FImageTitle->setObjectName(QStringLiteral("ImageTitle"));
  FImageTitle->SetStretch(true);
  FImageTitle->SetPicture(t->ImageTitle->Picture());
  // A press on the title, caption or icon reaches eventFilter, which moves the window.
  FImageTitle->installEventFilter(this);
  FFrame = new TWindowFrame(*this);
  FFrame->AddTitle(FImageTitle, TWindowFrame::tgByButtons);

  FLabelCap = new TLabel(this);
  FLabelCap->setObjectName(QStringLiteral("LabelCaption"));
  FLabelCap->setFont(t->LabelCaption->font());
  FLabelCap->setPalette(t->LabelCaption->palette());
  FLabelCap->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FLabelCap->move(t->LabelCaption->pos());
  FLabelCap->resize(200, 20);
  FLabelCap->installEventFilter(this);

  FImageIcon = new TQualityImage(this);
  FImageIcon->setObjectName(QStringLiteral("ImageIcon"));
  FImageIcon->SetStretch(true);
  FImageIcon->setGeometry(t->ImageIcon->geometry());
  FImageIcon->installEventFilter(this);

  // Copies a template button's size and its four state pictures. PlaceButtons sets the position.
  const auto copy = [this](const TImageButton* from, const char* name) {
    auto* b = new TImageButton(this);
    b->setObjectName(QLatin1String(name));
    b->SetStretch(true);
    b->resize(from->size());
    b->SetImgNormal(from->ImgNormal());
    b->SetImgHover(from->ImgHover());
    b->SetImgPress(from->ImgPress());
    b->SetImgDisable(from->ImgDisable());
    return b;
  };
  FButtonClose = copy(t->ButtonClose, "ButtonClose");
  FButtonMin = copy(t->ButtonMin, "ButtonMin");
  FButtonMax = copy(t->ButtonMax, "ButtonMax");
  FButtonRestore = copy(t->ButtonRestore, "ButtonRestore");
  FButtonRestore->hide();
  // The close button runs CloseButtonAction, which here calls close().
  connect(FButtonClose, &TImageButton::Clicked, this, [this] { CloseButtonAction(); });
  connect(FButtonMin, &TImageButton::Clicked, this, &QWidget::showMinimized);
  FFrame->SetButtons(FButtonMax, FButtonRestore);
  PlaceButtons();
}

void TZFCommonForm::CloseButtonAction() { close(); }

// Gives the form a filled white background, then centres it on the primary screen's work area.
// With no primary screen the position is left unchanged.
void TZFCommonForm::SetUpDialog(QSize size) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  resize(size);
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TZFCommonForm::PlaceButtons() {
  // The template's distance from the right edge, whatever the width.
  const TCommonInstForm* t = TCommonInstForm::Instance();
  const auto place = [&](TImageButton* b, const TImageButton* from) {
    // For example, on a 600-wide form the close button goes to 600 + 461 - 488 = 573, keeping the
    // template's 27 pixels to its right.
    b->move(width() + from->x() - kTemplateWidth, from->y());
  };
  place(FButtonClose, t->ButtonClose);
  place(FButtonMin, t->ButtonMin);
  place(FButtonMax, t->ButtonMax);
  place(FButtonRestore, t->ButtonRestore);
  // The title image stretches with the width and keeps the one-pixel border.
  FImageTitle->setGeometry(1, 1, width() - 2, t->ImageTitle->height());
  // Raised on every placement so they stay above the title image and above any children added
  // after them.
  for (QWidget* w : {static_cast<QWidget*>(FLabelCap), static_cast<QWidget*>(FImageIcon),
                     static_cast<QWidget*>(FButtonClose), static_cast<QWidget*>(FButtonMin),
                     static_cast<QWidget*>(FButtonMax), static_cast<QWidget*>(FButtonRestore)})
    w->raise();
}

void TZFCommonForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
}

void TZFCommonForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // The caption follows windowTitle on each paint, so setting the title needs no other call.
  if (FLabelCap->text() != windowTitle()) FLabelCap->setText(windowTitle());
  // Without an icon, the caption moves left to x 10 into the icon's space.
  if (FImageIcon->Picture().isNull()) FLabelCap->move(10, FLabelCap->y());
  QPainter painter(this);
  // An outer grey border and an inner light one, each shrunk by one extra pixel so the outline
  // stays inside the widget.
  painter.setPen(QColor(0xB1, 0xB9, 0xBC));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(QColor(0xE0, 0xE9, 0xF2));
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TZFCommonForm::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // A press in a resize zone resizes. Elsewhere it moves the window unless it lands on a button or
  // check box. It is accepted either way, so it does not reach the parent.
  if (!FFrame->StartResize(pos) && !PressOnControl(*this, pos)) FFrame->Move();
  event->accept();
}

void TZFCommonForm::mouseMoveEvent(QMouseEvent* event) {
  // Relies on the mouse tracking set by SetResizeZone to update while no button is held.
  FFrame->ShowResizeCursor(event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

bool TZFCommonForm::eventFilter(QObject* watched, QEvent* event) {
  // Derived windows hand on what their own filters leave: a press on any
  // of those parts moves the window too.
  if (event->type() == QEvent::MouseButtonPress && windowHandle()) {
    // Any button's press on an object given this filter starts a move and is consumed, so that
    // part never sees it. Here that means the title, caption and icon.
    FFrame->Move();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zefo
