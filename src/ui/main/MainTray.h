#pragma once
// The tray icon with its menu and update sign. Where the desktop has no
// tray (a plain GNOME session), the icon cannot show and the window must
// minimise to the taskbar instead of hiding; Available tells which.

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace zefo {

class TMainTray : public QObject {
  Q_OBJECT
 public:
  explicit TMainTray(QWidget* window);

  // The desktop shows tray icons (asked once per process).
  static bool Available();
  // Tests only: what Available says; nullptr asks the desktop again.
  static void SetAvailableForTesting(std::function<bool()> available);

  // Picture 1 and the hint "有更新" when set, picture 0 and "Zefo" when not.
  void ShowUpdateSign(bool flag);
  int IconIndex() const { return FIconIndex; }
  void Hide();

  // The menu below the window's menu button, without "显示窗口".
  void PopupMenuAt(const QPoint& globalPos);

  QSystemTrayIcon& Icon() const { return *TrayIcon1; }
  QMenu& Menu() const { return *JvMenuTray; }

 signals:
  void ShowRequested();
  void SettingsRequested();
  void UpdateRequested();
  void FeedbackRequested();
  void AboutRequested();
  void ExitRequested();

 private:
  QSystemTrayIcon* TrayIcon1;
  QMenu* JvMenuTray;
  QAction* TrayShow;
  int FIconIndex = 0;
};

}  // namespace zefo
