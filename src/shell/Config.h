#pragma once
// The user settings of section "Settings". Holds no values of its own:
// every property reads or writes the file at once.

#include <QString>
#include <functional>

namespace zefo {

class TIniHelper;

class TConfig {
 public:
  explicit TConfig(TIniHelper& ini);

  bool RunOnStartup() const;
  // Also writes or deletes the autorun entry.
  void SetRunOnStartup(bool value);
  bool MainPanelOnTop() const;
  // Raises OnMainPanelOnTop after the value is written.
  void SetMainPanelOnTop(bool value);
  bool CloseToTray() const;
  void SetCloseToTray(bool value);
  // True while "CloseToTray" has never been answered.
  bool ClosePromot() const;
  bool OpenBrowser() const;
  void SetOpenBrowser(bool value);
  int Height() const;
  void SetHeight(int value);

  std::function<void(TConfig& sender)> OnMainPanelOnTop;

 private:
  TIniHelper& FIni;
};

}  // namespace zefo
