#include "ui/main/SideWindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "net/service/ServicePages.h"
#include "session/Session.h"
#include "shell/Defines.h"
#include "shell/UserInfo.h"
#include "ui/main/PanelClearance.h"
#include "ui/main/login/FormAccount.h"
#include "ui/maintenance/FormAbout.h"
#include "ui/maintenance/FormSetting.h"
#include "ui/widgets/CommonForm.h"
#include "ui/widgets/ImageButton.h"

namespace zefo {
namespace {

// Shown, out of the task bar if minimised (a maximised window stays so),
// raised and active.
void BringToFront(QWidget* window) {
  window->show();
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->raise();
  window->activateWindow();
}

// Moves a window off the panel, on the panel's screen. A panel on no screen
// (parked off it until the tray shows it, or docked away) takes no room.
void PlaceClearOf(QWidget* window, const QWidget* panel) {
  if (!panel) return;
  const QRect frame = panel->frameGeometry();
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen) return;
  // The common frame's close button; where a window has none of its own,
  // the same corner.
  QRect closeButton(window->width() - 27, 4, 21, 21);
  if (const auto* form = qobject_cast<const TZFCommonForm*>(window))
    closeButton = form->FButtonClose->geometry();
  window->move(
      PlaceClearOfPanel(screen->availableGeometry(), window->frameGeometry().size(), frame, closeButton));
}

}  // namespace

TSideWindows::TSideWindows(TSession& session, TMainFormWindows windows, QWidget* panel)
    : FSession(session), FHooks(WithStandIns(std::move(windows), panel)), FPanel(panel) {}

TSideWindows::~TSideWindows() {
  if (FLibrary) delete FLibrary->Window();
  if (FDetail) {
    // A top-level window of its own: it goes with the panel, without telling it.
    FDetail->OnClosed = nullptr;
    delete FDetail->Window();
  }
}

IDetailWindow* TSideWindows::ShowDetails(const IResourceInfoPtr& info, const IEpisodeMgrPtr& episodes) {
  if (!FDetail) {
    FDetail = FHooks.CreateDetailWindow(FSession.SubscriptionsMgr());
    if (!FDetail) return nullptr;
    FDetail->OnFollow = [this](const IResourceInfoPtr& r) { FSession.Follow(r); };
    FDetail->OnCancelFollow = [this](const QString& id) { FSession.CancelFollow(id); };
    FDetail->OnRecents = [this](const IResourceInfoPtr& r) { FSession.OnRecents(r); };
    FDetail->OnClosed = [this] { FDetail = nullptr; };
  }
  FDetail->SetData(info, episodes);
  FDetail->ShowDetailPanel();
  BringToFront(FDetail->Window());
  return FDetail;
}

IResourceWindow* TSideWindows::Library() {
  if (!FLibrary) {
    FLibrary = FHooks.CreateResourceWindow();
    if (!FLibrary) return nullptr;
    FLibrary->OnFollowed = [this](const QString& text) { FSession.OnLibraryFollowed(text); };
    FLibrary->CancelFollow = [this](const QString& id) { FSession.CancelFollow(id); };
    FLibrary->OnMakeWish = [this](const QString&) { OpenFeedback(); };
    // Made centred on the screen, where a narrow screen puts it under the
    // panel; later openings find it where the user left it.
    PlaceClearOf(FLibrary->Window(), FPanel);
  }
  FLibrary->SetUserName(FSession.LoginName());
  return FLibrary;
}

void TSideWindows::OpenLibrary(bool beginner) {
  IResourceWindow* library = Library();
  if (!library) return;
  library->Window()->setWindowTitle(beginner ? QStringLiteral("新手引导") : QStringLiteral("资源库"));
  library->Navi(LibraryPageUrl(beginner));
  BringToFront(library->Window());
}

void TSideWindows::SearchInLibrary(const QString& keyword) {
  IResourceWindow* library = Library();
  if (!library) return;
  library->Window()->setWindowTitle(QStringLiteral("资源库"));
  library->Search(keyword);
  BringToFront(library->Window());
}

void TSideWindows::OpenLogin(const QString& url) {
  if (!FLogin) {
    FLogin = FHooks.CreateLoginWindow();
    if (!FLogin) return;
    FLogin->OnLogin = [this](const QString& json) { OnLogin(json); };
    FLogin->OnClosed = [this] { FLogin = nullptr; };
  }
  if (!url.isEmpty()) FLogin->Navi(url);
  QWidget* window = FLogin->Window();
  window->show();
  window->raise();
  window->activateWindow();
}

void TSideWindows::OnLogin(const QString& json) {
  if (FLogin) FLogin->StartCloseTimer();
  FSession.Login(json);
}

void TSideWindows::ShowAccount() {
  if (!FAccount) {
    FAccount = new TAccountForm(FSession.User(), FPanel);
    FAccount->OpenLogin = [this](const QString& url) { OpenLogin(url); };
    // A binding's picture arrives after its login has been shown.
    QObject::connect(&FSession, &TSession::AvatarLoaded, FAccount, &TAccountForm::ShowAvatar);
    QObject::connect(&FSession, &TSession::BindingsChanged, FAccount, &TAccountForm::UpdateState);
  }
  FAccount->UpdateState();
  FAccount->show();
  FAccount->raise();
  FAccount->activateWindow();
}

void TSideWindows::UpdateAccount() {
  if (FAccount) FAccount->UpdateState();
}

void TSideWindows::ShowSettings() {
  // Made once and kept: it shows the boxes as the user left them.
  if (!FSettingForm) FSettingForm = std::make_unique<TSettingForm>(FSession.Config());
  FSettingForm->show();
  FSettingForm->raise();
  FSettingForm->activateWindow();
}

void TSideWindows::ShowAbout() {
  if (!FAboutForm) FAboutForm = std::make_unique<TAboutForm>();
  FAboutForm->show();
  FAboutForm->raise();
  FAboutForm->activateWindow();
}

void TSideWindows::OpenFeedback() {
  const QString url = FeedbackPageUrl(FSession.User().ThirdName());
  if (!OpenUrl(url)) FHooks.ShowMessage(NoBrowserText(url));
}

}  // namespace zefo
