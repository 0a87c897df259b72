/*
 * Builds the about window: a coloured band holding the logo, which is cropped to its visible
 * pixels and centred, the version, and the home and forum addresses. The form filters mouse events
 * on the logo and the four link labels itself, mapping each watched widget to its address and
 * opening it on a left click. Open and ShowMessage are replaceable functions, so both the opening
 * and the message shown when no browser opens it can be swapped.
 */
#include "ui/maintenance/FormAbout.h"

#include <QLabel>
#include <QMouseEvent>

#include "shell/Defines.h"
#include "shell/ServiceConfig.h"
#include "ui/maintenance/DialogControls.h"
#include "ui/maintenance/MessageWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

QLabel* AboutLabel(QWidget* parent, const char* name, QRect geometry, const QString& text, bool link) {
  auto* label = MakeChild<QLabel>(parent, name, geometry);
  StyleLabel(label, 13, link ? "#2B9BE0" : "#333333");
  label->setText(text);
  if (link) label->setCursor(Qt::PointingHandCursor);
  return label;
}

// The part of a picture that is not transparent (the whole picture when
// all of it is).
QRect OpaqueBounds(const QImage& image) {
  // Starts with an empty box (left and top past the far edges, right and bottom at -1) that each
  // pixel with alpha widens; for a 10x10 image inked only at (2,3) and (5,7), the result runs from
  // (2,3) to (5,7), 4 by 5 pixels. If right is still -1 after the scan, no pixel had alpha and the
  // whole rect is returned.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) {
        left = qMin(left, x);
        right = qMax(right, x);
        top = qMin(top, y);
        bottom = qMax(bottom, y);
      }
  return right < 0 ? image.rect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The logo centred on the band by what it draws: the picture leaves room on
// its right that would pull the mark and the name off the middle.
void CentreByInk(TQualityImage* logo, QWidget* band) {
  const QPixmap picture = logo->Picture();
  if (picture.isNull()) return;
  const QRect ink = OpaqueBounds(picture.toImage());
  // The crop is in device pixels, so the ratio is set again on the copy and the laid-out size
  // divided by it: a 2x picture with 200x60 pixels of ink is placed as 100x30.
  const qreal ratio = picture.devicePixelRatio();
  QPixmap cropped = picture.copy(ink);
  cropped.setDevicePixelRatio(ratio);
  const QSize size = (QSizeF(ink.size()) / ratio).toSize();
  logo->SetPicture(cropped);
  // Replaces the geometry given at creation, centring the ink in the band.
  logo->setGeometry(
      QRect(QPoint((band->width() - size.width()) / 2, (band->height() - size.height()) / 2), size));
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : TZFCommonForm(parent),
      Open([this](const QString& url) {
        if (!OpenUrl(url) && ShowMessage) ShowMessage(NoBrowserText(url));
      }),
      ShowMessage([this](const QString& text) { ShowMessageWindow(this, text); }),
      FHomeUrl(ServiceConfig::HomeUrl()),
      FForumUrl(ServiceConfig::ForumUrl()) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("关于我们"));
  SetUpDialog(QSize(344, 246));
  for (QWidget* b : {FButtonMin, FButtonMax, FButtonRestore}) b->hide();

  // The logo is drawn for a coloured ground.
  auto* band = MakeChild<QWidget>(this, "PanelLogo", {1, 30, 342, 72});
  QPalette pal = band->palette();
  pal.setColor(QPalette::Window, QColor(0x2B, 0x9B, 0xE0));
  band->setPalette(pal);
  band->setAutoFillBackground(true);
  Image2 = MakeSkinImage(band, "Image2", {91, 20, 160, 32}, "logo");
  CentreByInk(Image2, band);
  Image2->setCursor(Qt::PointingHandCursor);

  Label1 = AboutLabel(this, "Label1", {60, 116, 60, 22}, QStringLiteral("版本号："), false);
  LabelVersion = AboutLabel(this, "LabelVersion", {120, 116, 200, 22}, GetProductVersion(), false);
  Label2 = AboutLabel(this, "Label2", {60, 142, 60, 22}, QStringLiteral("主页："), true);
  Label3 = AboutLabel(this, "Label3", {120, 142, 210, 22}, FHomeUrl, true);
  Label4 = AboutLabel(this, "Label4", {60, 168, 60, 22}, QStringLiteral("论坛："), true);
  Label5 = AboutLabel(this, "Label5", {120, 168, 210, 22}, FForumUrl, true);
  ImageButton1 = MakeDialogButton(this, "ImageButton1", {134, 204}, QStringLiteral("确定"));
  connect(ImageButton1, &TImageButton::Clicked, this, &QWidget::close);
  // Only the logo and the four link labels are filtered; Label1 and LabelVersion stay plain text.
  for (QWidget* w :
       {static_cast<QWidget*>(Image2), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
        static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label5)})
    w->installEventFilter(this);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  const QString url = watched == Image2 || watched == Label2 || watched == Label3 ? FHomeUrl
                      : watched == Label4 || watched == Label5                    ? FForumUrl
                                                                                  : QString();
  // Every other watched object goes through the base form's filter unchanged.
  if (url.isEmpty()) return TZFCommonForm::eventFilter(watched, event);
  // A press on a link is no start of a window move (the release that
  // follows still comes to the link).
  if (event->type() == QEvent::MouseButtonPress) return true;
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (Open) Open(url);
    return true;
  }
  // Other events, and releases of other buttons, reach the link as usual.
  return false;
}

}  // namespace zefo
