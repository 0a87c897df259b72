#pragma once
// The client's message window: a warning the user confirms, its text shown
// as plain text (it may carry folders and addresses that are not ours to
// read as markup), and the texts of the failures it tells.

#include <QString>

class QMessageBox;
class QWidget;

namespace zefo {

// Made, not shown: the caller owns it.
QMessageBox* MakeMessageWindow(QWidget* parent, const QString& text);
// Shown modally over parent.
void ShowMessageWindow(QWidget* parent, const QString& text);

// The settings or a login could not be stored in the data folder.
QString SettingsNotStoredText(const QString& folder);
QString LoginNotStoredText(const QString& folder);

}  // namespace zefo
