#pragma once
// The login window: the choice of provider (QQ or Sina Weibo), then the
// service's login pages in a web view, which hand the result over through
// the page bridge.

#include "ui/common/WebWindows.h"
#include "ui/widgets/CommonForm.h"

class QLabel;
class QTimer;

namespace zefo {

class TExWebBrower;
class TImageButton;

class TLoginForm : public TZFCommonForm, public ILoginWindow {
  Q_OBJECT
 public:
  explicit TLoginForm(QWidget* parent = nullptr);
  ~TLoginForm() override;

  QWidget* Window() override { return this; }
  void Navi(const QString& url) override;
  void StartCloseTimer() override;

  QWidget* PanelLoginSel;
  TImageButton* ImageButtonWeibo;
  TImageButton* ImageButtonQQ;
  QLabel* Label2;
  QTimer* TimerClose;
  TExWebBrower* Browser() const { return FBrowser; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TExWebBrower* FBrowser;
};

}  // namespace zefo
