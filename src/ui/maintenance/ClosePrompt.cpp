#include "ui/maintenance/ClosePrompt.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "shell/Config.h"

namespace zefo {

int ShowClosePrompt(QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("Zefo"));
  box.setText(QStringLiteral("关闭主面板时："));
  QPushButton* hide = box.addButton(QStringLiteral("最小化到托盘"), QMessageBox::AcceptRole);
  QPushButton* exit = box.addButton(QStringLiteral("退出程序"), QMessageBox::DestructiveRole);
  box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  auto* remember = new QCheckBox(QStringLiteral("下次不再询问"), &box);
  box.setCheckBox(remember);
  box.exec();
  if (box.clickedButton() == static_cast<QAbstractButton*>(hide))
    return remember->isChecked() ? cprHideRemember : cprHide;
  if (box.clickedButton() == static_cast<QAbstractButton*>(exit))
    return remember->isChecked() ? cprExitRemember : cprExit;
  return cprCancel;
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
    default:
      return TCloseAction::Nothing;
  }
}

}  // namespace zefo
