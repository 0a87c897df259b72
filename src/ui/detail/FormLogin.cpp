/*
 * Builds the login dialog: a panel with two provider buttons, each of which swaps the panel for a
 * web view that loads the service's connect page for that provider. The factory makes the web view
 * on the first Navi, and later calls reuse it. Its user callback passes the login result on to
 * OnLogin. StartCloseTimer arms a single-shot timer that closes the window after the configured
 * delay; because the window deletes itself on close, the destructor then raises OnClosed.
 */
#include "ui/detail/FormLogin.h"

#include <QLabel>
#include <QTimer>

#include "shell/CommonLog.h"
#include "shell/Delays.h"
#include "shell/ServiceConfig.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
TLoginForm::TLoginForm(TMakeWebView makeView, QWidget* parent)
    : TZFCommonForm(parent), FMakeView(std::move(makeView)) {
  setObjectName(QStringLiteral("LoginForm"));
  // Closing deletes the form, so every close, the timer's included, ends in the destructor and its
  // OnClosed call.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("登录"));
  SetUpDialog(QSize(656, 503));
  // Only the close button of the common frame stays visible.
  for (QWidget* b : {FButtonMin, FButtonMax, FButtonRestore}) b->hide();

  PanelLoginSel = MakeChild<QWidget>(this, "PanelLoginSel", {32, 98, 585, 343});
  ImageButtonWeibo = MakeSkinButton(PanelLoginSel, "ImageButtonWeibo", "login_weibo", {64, 110}, {222, 44});
  ImageButtonQQ = MakeSkinButton(PanelLoginSel, "ImageButtonQQ", "login_qq", {312, 110}, {222, 44});
  Label2 = MakeChild<QLabel>(PanelLoginSel, "Label2", {64, 200, 470, 24});
  Label2->setText(QStringLiteral("使用第三方账号登录，同步关注列表、观看进度等用户数据。"));
  QFont font = UiFont();
  font.setPixelSize(15);
  Label2->setFont(font);
  // The service address is read at click time, not when the button is built.
  connect(ImageButtonQQ, &TImageButton::Clicked, this,
          [this] { Navi(ServiceConfig::ServiceUrl() + QStringLiteral("/connect/qqConnect")); });
  connect(ImageButtonWeibo, &TImageButton::Clicked, this,
          [this] { Navi(ServiceConfig::ServiceUrl() + QStringLiteral("/connect/sinaConnect")); });

  TimerClose = new QTimer(this);
  TimerClose->setSingleShot(true);
  TimerClose->setInterval(DelayMs(TDelay::LoginClose));
  connect(TimerClose, &QTimer::timeout, this, &QWidget::close);
}

TLoginForm::~TLoginForm() {
  if (OnClosed) OnClosed();
}

void TLoginForm::Navi(const QString& url) {
  if (!FView) {
    FView = FMakeView ? FMakeView(this) : nullptr;
    // With no factory, or a null view, the selection panel stays shown and a later click tries
    // again.
    if (!FView) {
      LogError(QStringLiteral("TLoginForm: no web view for ") + url);
      return;
    }
    // The page of the service's origin only: the bridge turns others away.
    FView->OnObtainUser = [this](const QString& json) {
      if (OnLogin) OnLogin(json);
    };
    // Leaves a 1-pixel border and the 30-pixel title bar uncovered; resizeEvent keeps the same
    // margins.
    FView->Widget()->setGeometry(1, 30, width() - 2, height() - 31);
  }
  PanelLoginSel->hide();
  FView->Widget()->show();
  FView->Load(QUrl(url));
}

void TLoginForm::StartCloseTimer() { TimerClose->start(); }

void TLoginForm::resizeEvent(QResizeEvent* event) {
  TZFCommonForm::resizeEvent(event);
  if (FView) FView->Widget()->setGeometry(1, 30, width() - 2, height() - 31);
}

}  // namespace zefo
