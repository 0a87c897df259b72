#pragma once
// The windows around the main panel: the detail window, the library, the
// login and account windows, settings and about. Each is made on first use;
// what the user does in them goes to the session.

#include <memory>

#include "data/ResourceInfo.h"
#include "data/episodes/EpisodeManager.h"
#include "ui/main/MainFormWindows.h"

class QWidget;

namespace zefo {

class TAboutForm;
class TAccountForm;
class TSession;
class TSettingForm;

class TSideWindows {
 public:
  // panel: the main window, over which the dialogs of the hooks show.
  TSideWindows(TSession& session, TMainFormWindows windows, QWidget* panel);
  // The detail and library windows go with the panel.
  ~TSideWindows();
  TSideWindows(const TSideWindows&) = delete;
  TSideWindows& operator=(const TSideWindows&) = delete;

  // The detail window, made on first use, showing the resource in front;
  // null when it cannot be had.
  IDetailWindow* ShowDetails(const IResourceInfoPtr& info, const IEpisodeMgrPtr& episodes);
  IDetailWindow* Detail() const { return FDetail; }
  // The library window (made once and kept) in front: the beginner's guide
  // on a first run, else the library; or searching a keyword.
  void OpenLibrary(bool beginner);
  void SearchInLibrary(const QString& keyword);
  // The login window (made when none is open); with an address, straight to
  // that login page.
  void OpenLogin(const QString& url = QString());
  // A login result handed over by a login page.
  void OnLogin(const QString& json);
  // The account window (made on first use), refreshed and shown.
  void ShowAccount();
  TAccountForm* Account() const { return FAccount; }
  // The account window, if made, shows the user's state again.
  void UpdateAccount();
  // The settings window (made on first use and kept) and the about window,
  // shown and brought to the front.
  void ShowSettings();
  void ShowAbout();
  // The feedback page in the browser (the wish's name is not passed on: the
  // page asks for it); a message when no browser opens it.
  void OpenFeedback();

  // The hooks of the dialogs over the panel.
  const TMainFormWindows& Hooks() const { return FHooks; }

 private:
  // The library window, made on first use; null when it cannot be had.
  IResourceWindow* Library();

  TSession& FSession;
  TMainFormWindows FHooks;
  QWidget* FPanel;
  IDetailWindow* FDetail = nullptr;            // frees itself when closed
  IResourceWindow* FLibrary = nullptr;         // hidden when closed, kept
  ILoginWindow* FLogin = nullptr;              // frees itself when closed
  TAccountForm* FAccount = nullptr;            // a child of the panel
  std::unique_ptr<TSettingForm> FSettingForm;  // kept between openings
  std::unique_ptr<TAboutForm> FAboutForm;
};

}  // namespace zefo
