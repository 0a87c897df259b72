#pragma once
// The user settings of section "Settings". Holds no values of its own:
// every property reads or writes the file at once. A setter returns false
// when the value could not be stored (the file keeps the old one).

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

namespace zefo {

class TIniHelper;

class TConfig {
 public:
  explicit TConfig(TIniHelper& ini);

  bool RunOnStartup() const;
  // Also writes or deletes the autorun entry, after the stored value.
  bool SetRunOnStartup(bool value);
  bool MainPanelOnTop() const;
  // Raises OnMainPanelOnTop after the value is written (or not).
  bool SetMainPanelOnTop(bool value);
  bool CloseToTray() const;
  bool SetCloseToTray(bool value);
  // True while "CloseToTray" has never been answered.
  bool ClosePromot() const;
  bool OpenBrowser() const;
  bool SetOpenBrowser(bool value);
  // Updates shown by the desktop's notification service instead of Zefo's
  // own pop-ups ("UseSystemNotification", off by default).
  bool SystemNotification() const;
  bool SetSystemNotification(bool value);
  int Height() const;
  bool SetHeight(int value);
  // The panel's top-left corner at the last exit ("PanelLeft", "PanelTop");
  // none when either is missing or not a number.
  std::optional<QPoint> PanelPosition() const;
  bool SetPanelPosition(const QPoint& position);
  // The version whose optional offer the user turned down ("暂不更新"):
  // it is not offered again at start; empty when none was.
  QString DeclinedVersion() const;
  bool SetDeclinedVersion(const QString& version);
  // The folder the settings file is in, with its trailing separator.
  QString Folder() const;

  std::function<void(TConfig& sender)> OnMainPanelOnTop;

 private:
  TIniHelper& FIni;
};

}  // namespace zefo
