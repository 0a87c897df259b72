/*
 * Wraps the system tray icon and its menu. Menu actions and icon clicks become signals that the
 * window acts on. Whether a tray exists is asked once per process, and tests can replace that
 * answer. ShowUpdateSign swaps the icon and tooltip, and PopupMenuAt opens the same menu from the
 * window without its show entry.
 */
#include "ui/main/MainTray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "shell/CommonLog.h"
#include "ui/widgets/Skin.h"

namespace zefo {
namespace {

bool DesktopHasTray() {
  // The static local asks the desktop once; later calls return the stored answer.
  static const bool available = QSystemTrayIcon::isSystemTrayAvailable();
  return available;
}

std::function<bool()>& AvailableSource() {
  // This source is shared by the whole process, so a replacement affects every later tray.
  static std::function<bool()> source = &DesktopHasTray;
  return source;
}

}  // namespace

bool TMainTray::Available() { return AvailableSource()(); }

void TMainTray::SetAvailableForTesting(std::function<bool()> available) {
  // An empty function puts back the desktop query.
  AvailableSource() = available ? std::move(available) : &DesktopHasTray;
}

TMainTray::TMainTray(QWidget* window) : QObject(window) {
  // The menu is parented to the window, so it is freed together with it.
  JvMenuTray = new QMenu(window);
  JvMenuTray->setObjectName(QStringLiteral("JvMenuTray"));
  // TrayShow is kept so that PopupMenuAt can hide it.
  TrayShow = JvMenuTray->addAction(QStringLiteral("显示窗口"), this, &TMainTray::ShowRequested);
  JvMenuTray->addAction(QStringLiteral("设置"), this, &TMainTray::SettingsRequested);
  JvMenuTray->addAction(QStringLiteral("更新"), this, &TMainTray::UpdateRequested);
  JvMenuTray->addAction(QStringLiteral("反馈"), this, &TMainTray::FeedbackRequested);
  JvMenuTray->addAction(QStringLiteral("关于"), this, &TMainTray::AboutRequested);
  JvMenuTray->addSeparator();
  JvMenuTray->addAction(QStringLiteral("退出"), this, &TMainTray::ExitRequested);

  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setContextMenu(JvMenuTray);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A single or double click shows the window; the context click opens the menu through
    // setContextMenu.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) emit ShowRequested();
  });
  // The icon gets a picture before it is shown.
  ShowUpdateSign(false);
  if (Available())
    TrayIcon1->show();
  else
    LogHigh(QStringLiteral("TMainForm: no system tray; hiding the panel minimises it to the taskbar"));
}

void TMainTray::ShowUpdateSign(bool flag) {
  // FIconIndex records the sign as 1 and no sign as 0.
  FIconIndex = flag ? 1 : 0;
  TrayIcon1->setIcon(QIcon(SkinPixmap(flag ? QStringLiteral("tray_update") : QStringLiteral("tray_normal"))));
  TrayIcon1->setToolTip(flag ? QStringLiteral("有更新") : QStringLiteral("Zefo"));
}

void TMainTray::Hide() { TrayIcon1->hide(); }

void TMainTray::PopupMenuAt(const QPoint& globalPos) {
  TrayShow->setVisible(false);
  // exec blocks until the menu closes, then the show entry returns for the tray's own menu.
  JvMenuTray->exec(globalPos);
  TrayShow->setVisible(true);
}

}  // namespace zefo
