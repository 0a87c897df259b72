#pragma once
// The close prompt: what the main window's close button should do, exit or
// hide to the tray, and whether to remember the answer.

#include "ui/widgets/CommonForm.h"

class QEventLoop;
class QLabel;

namespace zefo {

class TImageButton;
class TImgCheckBox;

class TPromoteForm : public TZFCommonForm {
  Q_OBJECT
 public:
  explicit TPromoteForm(QWidget* parent = nullptr);
  ~TPromoteForm() override;

  // Shows the prompt modally, centred over its parent, and waits for the
  // answer: a TClosePromptResult (cprCancel when it was closed otherwise).
  int Exec();
  // The answer of the last closing.
  int Result() const { return FResult; }

  QLabel* Label1;
  TImgCheckBox* Remember;
  TImageButton* ImageButton1;  // "退出"
  TImageButton* ImageButton2;  // "最小化"

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Answer(bool exit);

  int FResult;
  bool FAnswered = false;
  QEventLoop* FLoop = nullptr;
};

}  // namespace zefo
