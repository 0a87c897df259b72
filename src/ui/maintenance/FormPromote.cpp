/*
 * Runs the close prompt as a modal window with its own event loop. Exec shows it and waits, a
 * button click records an answer through Answer and closes it, and closeEvent turns any other
 * closing into a cancel and ends the loop. FLoop points at the running loop only while Exec waits,
 * so both closing and destroying the form end the wait.
 */
#include "ui/maintenance/FormPromote.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>

#include "ui/maintenance/ClosePrompt.h"
#include "ui/maintenance/DialogControls.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {

TPromoteForm::TPromoteForm(QWidget* parent) : TZFCommonForm(parent), FResult(cprCancel) {
  setObjectName(QStringLiteral("PromoteForm"));
  setWindowTitle(QStringLiteral("提示"));
  SetUpDialog(QSize(340, 167));
  for (QWidget* b : {FButtonMin, FButtonMax, FButtonRestore}) b->hide();

  Label1 = MakeChild<QLabel>(this, "Label1", {30, 52, 280, 22});
  StyleLabel(Label1, 14, "#333333");
  Label1->setText(QStringLiteral("请选择点击关闭的行为："));
  Remember = MakeDialogCheckBox(this, "Remember", {30, 86, 200, 22}, QStringLiteral("下次不再询问"));
  // Unticked: the prompt is switched off only when the user says so.
  Remember->SetChecked(false);
  ImageButton1 = MakeDialogButton(this, "ImageButton1", {154, 124}, QStringLiteral("退出"), false);
  ImageButton2 = MakeDialogButton(this, "ImageButton2", {242, 124}, QStringLiteral("最小化"));
  connect(ImageButton1, &TImageButton::Clicked, this, [this] { Answer(true); });
  connect(ImageButton2, &TImageButton::Clicked, this, [this] { Answer(false); });
}

TPromoteForm::~TPromoteForm() {
  if (FLoop) FLoop->quit();
}

int TPromoteForm::Exec() {
  // Centred by lining up the two centres; a prompt without a parent stays where the window system
  // puts it.
  if (const QWidget* p = parentWidget()) move(p->frameGeometry().center() - rect().center());
  // Reset on each call, so a reused form never reports the previous answer.
  FAnswered = false;
  FResult = cprCancel;
  setWindowModality(Qt::ApplicationModal);
  show();
  activateWindow();
  QEventLoop loop;
  FLoop = &loop;
  const QPointer<TPromoteForm> self(this);
  // Closed before the loop ran (by a handler of show): nothing to wait for.
  if (isVisible()) loop.exec(QEventLoop::DialogExec);
  // The form was destroyed while the loop ran, and its destructor quit the loop; no member may be
  // touched, so the answer is cancel.
  if (!self) return cprCancel;
  FLoop = nullptr;
  return FResult;
}

void TPromoteForm::Answer(bool exit) {
  const bool remember = Remember->Checked();
  FResult = exit ? (remember ? cprExitRemember : cprExit) : (remember ? cprHideRemember : cprHide);
  FAnswered = true;
  close();
}

void TPromoteForm::closeEvent(QCloseEvent* event) {
  // The frame's close button and the window manager answer cancel.
  if (!FAnswered) FResult = cprCancel;
  // Cleared so that the next closing counts as a cancel unless Answer runs first.
  FAnswered = false;
  TZFCommonForm::closeEvent(event);
  if (FLoop) FLoop->quit();
}

}  // namespace zefo
