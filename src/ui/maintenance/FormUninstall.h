#pragma once
// The uninstall survey: why the user leaves, sent to the service once every
// running client has been ended. The uninstaller polls it for its state:
// "0" cancelled, "1" sent and accepted, or not accepted within a bounded
// wait (the process then ends), "-1" not yet decided. The answer follows the
// user's last choice.

#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "net/NetInterfaces.h"
#include "ui/widgets/CommonForm.h"

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace zefo {

class TImageButton;
class TImgCheckBox;
class TIniHelper;
class TQualityImage;
class TUserInfo;

// Tells every running client to quit and returns once none answers any more
// (a bounded number of tries, each short).
void EndRunningClients();

class TUninstallForm : public TZFCommonForm, public IHandleData {
  Q_OBJECT
 public:
  explicit TUninstallForm(TIniHelper& ini, QWidget* parent = nullptr);
  ~TUninstallForm() override;

  // The uninstaller's poll: "0", "1" or "-1". After "1" OnEnd runs.
  QString Answer();
  // Shown again at another start's request (after a cancel, say): it stays
  // until the user closes it again; the answer is still the last choice's.
  void BringBack();

  // The ticked reasons: bit i for the i-th check box.
  int ResCode() const;
  // The suggestion box's whole text, its lead-in included.
  QString Advice() const;
  bool Canceled() const { return FCanceled; }
  bool Stated() const { return FStated; }
  // The service did not accept the survey in time: the uninstall goes on.
  bool WaitOver() const { return FWaitOver; }

  // "继续卸载" and "取消".
  void ContinueUninstall();
  void Cancel();

  // The survey statistic's reply: a JSON object whose "code" is 1 accepts.
  void HandleData(const QString& data) override;

  // Ends the running clients before the survey is sent; EndRunningClients
  // unless a test puts something else here.
  std::function<void()> EndClients = &EndRunningClients;
  // The process should end (the uninstaller was told "1").
  std::function<void()> OnEnd;

  TQualityImage* Image4;
  QLabel* Label1;
  TImgCheckBox *Checkbox1, *Checkbox2, *Checkbox3, *Checkbox4;
  QPlainTextEdit* Memo1;
  TImageButton* ImageButton3;
  TImageButton* ImageButton4;
  QTimer* TimerClose;
  // How long the statistic is waited for after "继续卸载".
  QTimer* TimerStatWait;
  std::array<TImgCheckBox*, 4> FCBArray;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<TUserInfo> FUser;
  bool FCanceled = false;
  bool FStated = false;
  bool FWaitOver = false;
};

}  // namespace zefo
