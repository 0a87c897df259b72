#pragma once
// The resource library window: the service's library and beginner's pages in
// a web view on the common dialog frame.

#include "ui/common/WebView.h"
#include "ui/common/WebWindows.h"
#include "ui/widgets/CommonForm.h"

namespace zefo {

class TResourceForm : public TZFCommonForm, public IResourceWindow {
  Q_OBJECT
 public:
  explicit TResourceForm(TMakeWebView makeView, QWidget* parent = nullptr);

  QWidget* Window() override { return this; }
  void SetUserName(const QString& name) override;
  void Navi(const QString& url) override;
  void Search(const QString& keyword) override;

  // The address Search shows for a keyword.
  static QUrl SearchUrl(const QString& keyword);
  // The caption for the page shown: "新手引导" on the beginner's guide, whose
  // pages lie under the guide's folder, "资源库" on every other page.
  static QString CaptionFor(const QUrl& page);
  // The "username" header's value: the name without control characters,
  // which could otherwise end the header and start another.
  static QByteArray UserNameHeader(const QString& name);

  // Made with the first page; null before, or when none could be made.
  IWebView* View() const { return FView; }
  // The engine's view when it lives in this process.
  TExWebBrower* Browser() const { return FView ? FView->Browser() : nullptr; }
  // The login name sent as the "username" header with every request to the
  // service (SetUserName, or set here before Navi).
  QString UserName;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool EnsureView();
  void ApplyUserName();
  void OnPageChanged(const QUrl& page);

  QWidget* Wrap;
  QWidget* OutterContainer;
  TMakeWebView FMakeView;
  IWebView* FView = nullptr;
};

}  // namespace zefo
