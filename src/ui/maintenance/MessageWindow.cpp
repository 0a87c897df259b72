/*
 * Builds the client's warning box and the texts of two storage failures, each naming the data
 * folder as ShownFolder prints it. MakeMessageWindow leaves showing and deleting to its caller;
 * ShowMessageWindow runs the box modally and lets it delete itself.
 */
#include "ui/maintenance/MessageWindow.h"

#include <QDir>
#include <QMessageBox>

namespace zefo {
namespace {

// The folder as the user knows it: native separators, no trailing one.
QString ShownFolder(const QString& folder) {
  QString shown = QDir::toNativeSeparators(folder);
  while (shown.size() > 1 && shown.endsWith(QDir::separator())) shown.chop(1);
  return shown;
}

}  // namespace

QMessageBox* MakeMessageWindow(QWidget* parent, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zefo"), text, QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("MessageWindow"));
  box->setTextFormat(Qt::PlainText);
  return box;
}

void ShowMessageWindow(QWidget* parent, const QString& text) {
  QMessageBox* box = MakeMessageWindow(parent, text);
  // Deleted when closed, since nothing holds the box once exec returns.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->exec();
}

QString SettingsNotStoredText(const QString& folder) {
  return QStringLiteral("设置未能保存：无法写入数据文件夹\n%1\n请检查该文件夹是否可写，然后重新设置。")
      .arg(ShownFolder(folder));
}

QString LoginNotStoredText(const QString& folder) {
  return QStringLiteral(
             "登录未能完成：无法在数据文件夹中保存登录信息\n%1\n请检查该文件夹是否可写，然后重新登录。")
      .arg(ShownFolder(folder));
}

}  // namespace zefo
