#pragma once

#include <QString>

#include "ui/widgets/ImageSwitch.h"

class QMessageBox;
class QPushButton;

namespace zefo {

// The detail window's follow switch: off or on, each a shade darker while
// hovered, so it reads as a control.
class TFollowSwitch : public TImageSwitch {
 public:
  explicit TFollowSwitch(QWidget* parent);
  void SetOn(bool on);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool FOn = false, FHovered = false;
};

// The question before a show is unfollowed ("UnfollowQuestion"), window
// modal to parent and deleted when closed; *yes is its confirming button.
QMessageBox* MakeUnfollowQuestion(QWidget* parent, const QString& name, QPushButton** yes);

}  // namespace zefo
