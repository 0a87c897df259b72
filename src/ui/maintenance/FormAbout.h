#pragma once
// The about window: the logo, the client's version, and links to the
// product's home page and forum.

#include <functional>

#include "ui/widgets/CommonForm.h"

class QLabel;

namespace zefo {

class TImageButton;
class TQualityImage;

class TAboutForm : public TZFCommonForm {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  // Opens an address; OpenUrl unless replaced, and without a browser to
  // open it with, says so through ShowMessage.
  std::function<void(const QString& url)> Open;
  // Tells the user something (a message window over this one unless
  // replaced).
  std::function<void(const QString& text)> ShowMessage;

  TQualityImage* Image2;  // the logo: opens the home page
  QLabel* Label1;
  QLabel* LabelVersion;
  QLabel* Label2;  // "主页：" and the address, both links
  QLabel* Label3;
  QLabel* Label4;  // "论坛：" and the address, both links
  QLabel* Label5;
  TImageButton* ImageButton1;  // "确定"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString FHomeUrl;
  QString FForumUrl;
};

}  // namespace zefo
