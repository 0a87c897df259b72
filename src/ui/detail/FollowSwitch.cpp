/*
 * Keeps the follow switch's picture in step with two flags, on and hovered, and builds the dialog
 * asked before unfollowing.
 */
#include "ui/detail/FollowSwitch.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/widgets/Skin.h"

namespace zefo {

TFollowSwitch::TFollowSwitch(QWidget* parent) : TImageSwitch(parent) {
  // Pictures 0 and 2 are off and on, 1 and 3 the same while hovered.
  SetImg(0, SkinPixmap(QStringLiteral("detail_follow_off")));
  SetImg(1, SkinPixmap(QStringLiteral("detail_follow_off_hover")));
  SetImg(2, SkinPixmap(QStringLiteral("detail_follow_on")));
  SetImg(3, SkinPixmap(QStringLiteral("detail_follow_on_hover")));
  SetOn(false);
}

void TFollowSwitch::SetOn(bool on) {
  FOn = on;
  // For example, on and hovered gives picture 2 + 1 = 3.
  SetActiveImg((on ? 2 : 0) + (FHovered ? 1 : 0));
}

void TFollowSwitch::enterEvent(QEnterEvent* event) {
  FHovered = true;
  // Passing the unchanged state only picks the picture again with the new hover flag.
  SetOn(FOn);
  TImageSwitch::enterEvent(event);
}

void TFollowSwitch::leaveEvent(QEvent* event) {
  FHovered = false;
  SetOn(FOn);
  TImageSwitch::leaveEvent(event);
}

QMessageBox* MakeUnfollowQuestion(QWidget* parent, const QString& name, QPushButton** yes) {
  auto* box =
      new QMessageBox(QMessageBox::Question, QStringLiteral("Zefo"),
                      QStringLiteral("确定不再关注《%1》吗？").arg(name), QMessageBox::NoButton, parent);
  box->setObjectName(QStringLiteral("UnfollowQuestion"));
  // Plain text makes a show name containing markup show literally.
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  *yes = box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  // Cancel is the default, so Enter does not confirm the unfollow.
  box->setDefaultButton(box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole));
  return box;
}

}  // namespace zefo
