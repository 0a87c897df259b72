#include "ui/maintenance/FormUninstall.h"

#include <QCloseEvent>
#include <QLabel>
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
#include "ui/maintenance/DialogControls.h"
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

  Checkbox1 =
      MakeDialogCheckBox(this, "Checkbox1", {40, 84, 190, 22}, QStringLiteral("没找到我想关注的资源"));
  Checkbox2 = MakeDialogCheckBox(this, "Checkbox2", {240, 84, 190, 22}, QStringLiteral("更新的不够及时"));
  Checkbox3 = MakeDialogCheckBox(this, "Checkbox3", {40, 116, 190, 22}, QStringLiteral("资源链接不对"));
  Checkbox4 = MakeDialogCheckBox(this, "Checkbox4", {240, 116, 190, 22}, QStringLiteral("其他"));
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

  ImageButton3 = MakeDialogButton(this, "ImageButton3", {263, 314}, QStringLiteral("继续卸载"));
  ImageButton4 = MakeDialogButton(this, "ImageButton4", {351, 314}, QStringLiteral("取消"), false);
  connect(ImageButton3, &TImageButton::Clicked, this, &TUninstallForm::ContinueUninstall);
  connect(ImageButton4, &TImageButton::Clicked, this, &TUninstallForm::Cancel);

  TimerClose = new QTimer(this);
  TimerClose->setObjectName(QStringLiteral("TimerClose"));
  TimerClose->setInterval(DelayMs(TDelay::UninstallReclose));
  connect(TimerClose, &QTimer::timeout, this, &QWidget::close);

  TimerStatWait = new QTimer(this);
  TimerStatWait->setObjectName(QStringLiteral("TimerStatWait"));
  TimerStatWait->setSingleShot(true);
  connect(TimerStatWait, &QTimer::timeout, this, [this] {
    if (FStated) return;
    // A statistic is not worth holding up the uninstall: a service that is
    // unreachable, slow or refusing gets this long.
    LogError(QStringLiteral("TUninstallForm: the service did not accept the survey in time; going on"));
    FWaitOver = true;
  });
}

TUninstallForm::~TUninstallForm() = default;

QString TUninstallForm::Answer() {
  if (FCanceled) return QStringLiteral("0");
  if (FStated || FWaitOver) {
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

void TUninstallForm::BringBack() {
  // Not closed again by the timer: the user came back to choose anew.
  TimerClose->stop();
  show();
  raise();
  activateWindow();
}

void TUninstallForm::ContinueUninstall() {
  // The latest choice is the answer, even after an earlier cancel.
  FCanceled = false;
  FWaitOver = false;
  TimerClose->stop();
  // A client still running would keep files the uninstaller must remove.
  if (EndClients) EndClients();
  const int code = ResCode();
  const QString advice = Advice();
  LogMedium(QStringLiteral("TUninstallForm: sending the survey, reasons %1").arg(code));
  TimerStatWait->start(DelayMs(TDelay::UninstallStatWait));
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

}  // namespace zefo
