#pragma once
// What the main window asks of the windows around it (detail, library,
// login, settings, update, about, messages). Tests and, as they land, the
// real windows fill these in; what is left empty gets a stand-in.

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
  std::function<void(const TUpdateInfo& info, bool modal)> ShowUpdate;
  std::function<void()> ShowSettings;
  std::function<void()> ShowAbout;
  // Tells the user something went wrong (a page that could not be opened).
  std::function<void(const QString& text)> ShowMessage;
};

// Every empty hook filled: windows that do not exist yet log what they were
// asked; the close prompt and messages have real dialogs over window.
TMainFormWindows WithStandIns(TMainFormWindows windows, QWidget* window);

}  // namespace zefo
