#pragma once
// The login window: the choice of provider (QQ or Sina Weibo), then the
// service's login pages in a web view, which hand the result over through
// the page bridge.

#include "ui/common/WebView.h"
#include "ui/common/WebWindows.h"
#include "ui/widgets/CommonForm.h"

class QLabel;
class QTimer;

namespace zefo {

class TImageButton;

class TLoginForm : public TZFCommonForm, public ILoginWindow {
  Q_OBJECT
 public:
  explicit TLoginForm(TMakeWebView makeView, QWidget* parent = nullptr);
  ~TLoginForm() override;

  QWidget* Window() override { return this; }
  void Navi(const QString& url) override;
  void StartCloseTimer() override;

  QWidget* PanelLoginSel;
  TImageButton* ImageButtonWeibo;
  TImageButton* ImageButtonQQ;
  QLabel* Label2;
  QTimer* TimerClose;
  // Made with the first page; null before, or when none could be made.
  IWebView* View() const { return FView; }
  // The engine's view when it lives in this process.
  TExWebBrower* Browser() const { return FView ? FView->Browser() : nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TMakeWebView FMakeView;
  IWebView* FView = nullptr;
};

}  // namespace zefo
