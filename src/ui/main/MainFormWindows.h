#pragma once
// What the main window asks of the windows around it (detail, library,
// login, update, messages). The client fills these in with the real
// windows and tests with their own; what is left empty gets a default.

#include <functional>

#include "data/ResourceInfo.h"
#include "data/episodes/EpisodeManager.h"
#include "net/service/LatestVersion.h"
#include "ui/common/WebWindows.h"

class QWidget;

namespace zefo {

struct TMainFormWindows {
  std::function<int()> ClosePrompt;  // a TClosePromptResult
  // The detail window, made on first use (null while the web windows cannot
  // be had); it frees itself when closed.
  std::function<IDetailWindow*(const IResourceManagerPtr& followList)> CreateDetailWindow;
  // The resource library window, made on first use and kept (null while the
  // web windows cannot be had).
  std::function<IResourceWindow*()> CreateResourceWindow;
  // The login window, one at a time; it frees itself when closed.
  std::function<ILoginWindow*()> CreateLoginWindow;
  // A version reply (fromReply: shown only when newer); exit ends the client
  // (the installer started, or a compulsory update refused); declined is
  // told the version of an optional offer the user turned down.
  using TDeclined = std::function<void(const QString& version)>;
  std::function<void(const TUpdateInfo& info, bool fromReply, const std::function<void()>& exit,
                     const TDeclined& declined)>
      ShowUpdate;
  // The menu's "更新": true when the window says it is asking the service
  // (false: a download or a compulsory offer is shown instead, nothing is
  // asked); then the answer, or the text saying why there is none.
  std::function<bool(const std::function<void()>& exit, const TDeclined& declined)> ShowUpdateChecking;
  std::function<void(const TUpdateInfo& info)> ShowUpdateAnswer;
  std::function<void(const QString& text)> ShowUpdateCheckFailed;
  // Tells the user something went wrong (a page that could not be opened, a
  // login that could not be stored).
  std::function<void(const QString& text)> ShowMessage;
};

// Every empty hook filled: the close prompt, the update window and messages
// are the real dialogs over window; windows the build cannot have (the web
// windows) log what they were asked.
TMainFormWindows WithStandIns(TMainFormWindows windows, QWidget* window);

}  // namespace zefo
