/*
 * Fills in each empty hook of a TMainFormWindows and keeps the ones already set. The close prompt,
 * the update windows and the message window open the real dialogs. The detail, library and login
 * hooks only log the request under a "TMainForm." prefix and return null.
 */
#include "ui/main/MainFormWindows.h"

#include "shell/CommonLog.h"
#include "ui/maintenance/ClosePrompt.h"
#include "ui/maintenance/FormUpdate.h"
#include "ui/maintenance/MessageWindow.h"

namespace zefo {
namespace {

void LogWindowCall(const QString& what) { LogHigh(QStringLiteral("TMainForm.") + what); }

}  // namespace

// w is taken by value, so the caller's struct stays as it was and the filled copy is returned.
TMainFormWindows WithStandIns(TMainFormWindows w, QWidget* window) {
  // The window pointer is captured, so the prompt opens over it when called and the window must
  // still exist at that time.
  if (!w.ClosePrompt) w.ClosePrompt = [window] { return ShowClosePrompt(window); };
  if (!w.CreateDetailWindow)
    w.CreateDetailWindow = [](const IResourceManagerPtr&) -> IDetailWindow* {
      LogWindowCall(QStringLiteral("OpenDetails: no detail window in this build"));
      return nullptr;
    };
  if (!w.CreateResourceWindow)
    w.CreateResourceWindow = []() -> IResourceWindow* {
      LogWindowCall(QStringLiteral("OpenResourceForm: no library window in this build"));
      return nullptr;
    };
  if (!w.CreateLoginWindow)
    w.CreateLoginWindow = []() -> ILoginWindow* {
      LogWindowCall(QStringLiteral("OpenLogin: no login window in this build"));
      return nullptr;
    };
  if (!w.ShowUpdate)
    w.ShowUpdate = [](const TUpdateInfo& info, bool fromReply, const std::function<void()>& exit,
                      const TMainFormWindows::TDeclined& declined) {
      ShowUpdateWindow(info, fromReply, exit, declined);
    };
  if (!w.ShowUpdateChecking)
    w.ShowUpdateChecking = [](const std::function<void()>& exit,
                              const TMainFormWindows::TDeclined& declined) {
      // This passes back whether the window is asking the service, which decides if an answer or a
      // failure follows.
      return ShowUpdateChecking(exit, declined);
    };
  if (!w.ShowUpdateAnswer) w.ShowUpdateAnswer = [](const TUpdateInfo& info) { ShowUpdateCheckAnswer(info); };
  if (!w.ShowUpdateCheckFailed)
    w.ShowUpdateCheckFailed = [](const QString& text) { ShowUpdateCheckFailed(text); };
  // Messages open over the same window as the close prompt.
  if (!w.ShowMessage) w.ShowMessage = [window](const QString& text) { ShowMessageWindow(window, text); };
  return w;
}

}  // namespace zefo
