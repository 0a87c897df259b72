#include "ui/maintenance/FormUninstall.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include "net/QueryThread.h"
#include "net/service/JsonReply.h"
#include "net/service/Statistics.h"
#include "platform/InstanceChannel.h"
#include "shell/CommonLog.h"
#include "shell/Delays.h"
#include "shell/UserInfo.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

// A client answers "quit" and ends a moment later; while it still answers
// it is asked again, but never so often that the survey hangs for long.
constexpr int kQuitTries = 20;
constexpr int kQuitAnswerMs = 250;
constexpr int kQuitPauseMs = 50;

const QColor kAccent(0x2B, 0x9B, 0xE0);

QPixmap Canvas(QSize size) {
  const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap p(size * dpr);
  p.setDevicePixelRatio(dpr);
  p.fill(Qt::transparent);
  return p;
}

QPixmap CheckPicture(bool checked, bool hover) {
  QPixmap p = Canvas({14, 14});
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(hover || checked ? kAccent : QColor(0xA9, 0xB4, 0xBC));
  g.setBrush(checked ? kAccent : QColor(Qt::white));
  g.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 2, 2);
  if (checked) {
    g.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tick[] = {{3.5, 7.0}, {6.0, 9.5}, {10.5, 4.5}};
    g.drawPolyline(tick, 3);
  }
  return p;
}

QPixmap ButtonPicture(QSize size, const QColor& fill, const QColor& border) {
  QPixmap p = Canvas(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(border);
  g.setBrush(fill);
  g.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
  return p;
}

TImgCheckBox* ReasonBox(QWidget* parent, const char* name, QPoint at, const QString& text) {
  auto* box = MakeChild<TImgCheckBox>(parent, name, {at.x(), at.y(), 190, 22});
  box->setImgUnchecked(CheckPicture(false, false));
  box->setImgUncheckedHover(CheckPicture(false, true));
  box->setImgChecked(CheckPicture(true, false));
  box->setImgCheckedHover(CheckPicture(true, true));
  box->setImgOffsetY(4);
  box->setTextOffsetX(-2);
  box->setTextOffsetY(2);
  QFont font = UiFont(0);
  font.setPixelSize(13);
  box->setFont(font);
  QPalette pal = box->palette();
  pal.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
  box->setPalette(pal);
  box->SetText(text);
  return box;
}

TImageButton* TextButton(QWidget* parent, const char* name, QRect geometry, const QString& text,
                         bool primary) {
  auto* b = MakeChild<TImageButton>(parent, name, geometry);
  const QSize size = geometry.size();
  if (primary) {
    b->setImgNormal(ButtonPicture(size, kAccent, QColor(0x1F, 0x80, 0xC8)));
    b->setImgHover(ButtonPicture(size, QColor(0x45, 0xAB, 0xEA), QColor(0x2B, 0x8B, 0xD0)));
    b->setImgPress(ButtonPicture(size, QColor(0x1F, 0x80, 0xC8), QColor(0x1A, 0x6E, 0xAD)));
  } else {
    b->setImgNormal(ButtonPicture(size, QColor(0xF4, 0xF6, 0xF7), QColor(0xC3, 0xCB, 0xD0)));
    b->setImgHover(ButtonPicture(size, Qt::white, QColor(0xA9, 0xB4, 0xBC)));
    b->setImgPress(ButtonPicture(size, QColor(0xE4, 0xE8, 0xEA), QColor(0xA9, 0xB4, 0xBC)));
  }
  QFont font = UiFont(0);
  font.setPixelSize(13);
  b->setFont(font);
  QPalette pal = b->palette();
  pal.setColor(QPalette::WindowText, primary ? QColor(Qt::white) : QColor(0x33, 0x33, 0x33));
  b->setPalette(pal);
  b->SetText(text);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

void EndRunningClients() {
  const TInstanceChannel client(kClientChannel);
  for (int i = 0; i < kQuitTries; ++i) {
    if (!client.Send(kMsgQuit, kQuitAnswerMs).has_value()) return;
    LogMedium(QStringLiteral("TUninstallForm: asked the running client to quit"));
    QThread::msleep(kQuitPauseMs);
  }
  LogError(QStringLiteral("TUninstallForm: the running client still answers after %1 requests to quit")
               .arg(kQuitTries));
}

TUninstallForm::TUninstallForm(TIniHelper& ini, QWidget* parent)
    : TZFCommonForm(parent), FUser(std::make_unique<TUserInfo>(ini)) {
  setObjectName(QStringLiteral("UninstallForm"));
  setWindowTitle(QStringLiteral("卸载Zefo"));
  SetUpDialog(QSize(455, 361));
  for (QWidget* b : {FButtonMin, FButtonMax, FButtonRestore}) b->hide();

  Image4 = MakeSkinImage(this, "Image4", {0, 0, 32, 32}, "tray_normal");
  Image4->hide();
  Icon()->SetPicture(Image4->Picture());

  Label1 = MakeChild<QLabel>(this, "Label1", {28, 48, 400, 20});
  StyleLabel(Label1, 13, "#333333");
  Label1->setText(QStringLiteral("请告诉我们您要卸载Zefo的原因，我们将用心聆听您的声音！"));

  Checkbox1 = ReasonBox(this, "Checkbox1", {40, 84}, QStringLiteral("没找到我想关注的资源"));
  Checkbox2 = ReasonBox(this, "Checkbox2", {240, 84}, QStringLiteral("更新的不够及时"));
  Checkbox3 = ReasonBox(this, "Checkbox3", {40, 116}, QStringLiteral("资源链接不对"));
  Checkbox4 = ReasonBox(this, "Checkbox4", {240, 116}, QStringLiteral("其他"));
  FCBArray = {Checkbox1, Checkbox2, Checkbox3, Checkbox4};

  Memo1 = MakeChild<QPlainTextEdit>(this, "Memo1", {28, 154, 399, 140});
  QFont memoFont = UiFont(0);
  memoFont.setPixelSize(12);
  Memo1->setFont(memoFont);
  QPalette memoPal = Memo1->palette();
  memoPal.setColor(QPalette::Base, Qt::white);
  memoPal.setColor(QPalette::Text, QColor(0x33, 0x33, 0x33));
  Memo1->setPalette(memoPal);
  Memo1->setPlainText(QStringLiteral("您的建议："));

  ImageButton3 = TextButton(this, "ImageButton3", {227, 312, 96, 30}, QStringLiteral("继续卸载"), true);
  ImageButton4 = TextButton(this, "ImageButton4", {333, 312, 94, 30}, QStringLiteral("取消"), false);
  connect(ImageButton3, &TImageButton::clicked, this, &TUninstallForm::ContinueUninstall);
  connect(ImageButton4, &TImageButton::clicked, this, &TUninstallForm::Cancel);

  TimerClose = new QTimer(this);
  TimerClose->setObjectName(QStringLiteral("TimerClose"));
  TimerClose->setInterval(DelayMs(TDelay::UninstallReclose));
  connect(TimerClose, &QTimer::timeout, this, &QWidget::close);
}

TUninstallForm::~TUninstallForm() = default;

QString TUninstallForm::Answer() {
  if (FCanceled) return QStringLiteral("0");
  if (FStated) {
    if (OnEnd) OnEnd();
    return QStringLiteral("1");
  }
  return QStringLiteral("-1");
}

int TUninstallForm::ResCode() const {
  int code = 0;
  for (int i = 0; i < static_cast<int>(FCBArray.size()); ++i)
    if (FCBArray[static_cast<size_t>(i)]->Checked()) code |= 1 << i;
  return code;
}

QString TUninstallForm::Advice() const { return Memo1->toPlainText(); }

void TUninstallForm::ContinueUninstall() {
  // A client still running would keep files the uninstaller must remove.
  if (EndClients) EndClients();
  const int code = ResCode();
  const QString advice = Advice();
  LogMedium(QStringLiteral("TUninstallForm: sending the survey, reasons %1").arg(code));
  RunRequest(this, std::make_shared<TUninstallStat>(nullptr, FUser->GetLoginName(), code, advice),
             [this](IOnData& data) { HandleData(data.GetData()); });
}

void TUninstallForm::Cancel() {
  FCanceled = true;
  close();
}

void TUninstallForm::HandleData(const QString& data) {
  LogLow(QStringLiteral("TUninstallForm.HandleData => %1").arg(data));
  const std::optional<QJsonObject> reply = ReplyObject(data);
  if (reply && IsSuccessReply(*reply)) FStated = true;
}

void TUninstallForm::closeEvent(QCloseEvent* event) {
  // The process lives on, hidden, to answer the uninstaller's polls; the
  // timer closes the window again and again with the same effect.
  event->ignore();
  hide();
  FCanceled = true;
  if (!TimerClose->isActive()) TimerClose->start();
}

void TUninstallForm::mousePressEvent(QMouseEvent* event) {
  // A check box or button passes its press on; moving the window then
  // would swallow the release that makes the click.
  QWidget* child = childAt(event->position().toPoint());
  if (qobject_cast<TImgCheckBox*>(child) || qobject_cast<TImageButton*>(child)) {
    event->accept();
    return;
  }
  TZFCommonForm::mousePressEvent(event);
}

}  // namespace zefo
