#pragma once
// What the close button does the first time: asks whether to hide to the
// tray or to quit, and whether to remember the answer.

#include <functional>

class QWidget;

namespace zefo {

// The answers: cancelled, exit, hide, hide and remember, exit and remember.
enum TClosePromptResult {
  cprCancel = 2,
  cprExit = 6,
  cprHide = 7,
  cprHideRemember = 13,
  cprExitRemember = 14
};

// Modal; a TClosePromptResult.
int ShowClosePrompt(QWidget* parent);

class TConfig;

// What the main window's close button does: while no choice is stored it
// asks (prompt gives a TClosePromptResult) and stores an answer the user
// wants remembered; otherwise the stored choice decides.
enum class TCloseAction { Nothing, Hide, Exit };
[[nodiscard]] TCloseAction CloseButtonAction(TConfig& config, const std::function<int()>& prompt);

}  // namespace zefo
