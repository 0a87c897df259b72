#pragma once
// The look the maintenance dialogs share: check boxes drawn from the skin's
// "settings_check_*" pictures and text buttons, blue for the main answer or
// white beside it.

#include <QRect>
#include <QString>

class QWidget;

namespace zefo {

class TImageButton;
class TImgCheckBox;

TImgCheckBox* MakeDialogCheckBox(QWidget* parent, const char* name, QRect geometry, const QString& text);
TImageButton* MakeDialogButton(QWidget* parent, const char* name, QPoint at, const QString& text,
                               bool primary = true);

}  // namespace zefo
