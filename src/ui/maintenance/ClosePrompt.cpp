/*
 * Turns a click on the main window's close button into an action: while the config asks for the
 * prompt, the passed prompt decides and a remembered answer is stored as the tray choice;
 * otherwise the stored tray choice decides.
 */
#include "ui/maintenance/ClosePrompt.h"

#include <QPointer>

#include "shell/Config.h"
#include "ui/maintenance/FormPromote.h"

namespace zefo {

int ShowClosePrompt(QWidget* parent) {
  // On the heap: the parent may take the prompt with it while it waits.
  QPointer<TPromoteForm> prompt = new TPromoteForm(parent);
  const int answer = prompt->Exec();
  // Deleting through a null QPointer does nothing, so a prompt its parent already destroyed is not
  // deleted twice.
  delete prompt.data();
  return answer;
}

TCloseAction CloseButtonAction(TConfig& config, const std::function<int()>& prompt) {
  if (!config.ClosePromot()) return config.CloseToTray() ? TCloseAction::Hide : TCloseAction::Exit;
  switch (prompt()) {
    case cprExit:
      return TCloseAction::Exit;
    case cprHide:
      return TCloseAction::Hide;
    case cprHideRemember:
      config.SetCloseToTray(true);
      return TCloseAction::Hide;
    case cprExitRemember:
      config.SetCloseToTray(false);
      return TCloseAction::Exit;
    // cprCancel and any unknown value leave the window as it is.
    default:
      return TCloseAction::Nothing;
  }
}

}  // namespace zefo
