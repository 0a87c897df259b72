#pragma once
// The settings window: five switches of the user settings, written only
// when the user confirms, and only those the user changed. The window is kept between openings and shows
// the boxes as they were left; they are read from the settings once, and
// again when "确定" could not store them, so they never show what is not
// stored.

#include <array>
#include <functional>

#include "ui/widgets/CommonForm.h"

namespace zefo {

class TConfig;
class TImageButton;
class TImgCheckBox;
class TQualityImage;

class TSettingForm : public TZFCommonForm {
  Q_OBJECT
 public:
  enum TModalResult { mrNone, mrOk, mrCancel };

  // No parent, so the window has a taskbar button of its own; the caller
  // keeps it (and the settings object) alive.
  explicit TSettingForm(TConfig& cfg);

  // The result of the last closing.
  TModalResult ModalResult() const { return FLastResult; }

  // Tells the user the settings could not be stored (a message window over
  // this one unless a test puts something else here).
  std::function<void(const QString& text)> ShowMessage;

  TImgCheckBox* RunOnStartup;
  TImgCheckBox* MainpanelOnTop;
  TImgCheckBox* CloseToTray;
  TImgCheckBox* OpenBrowser;
  TImgCheckBox* SystemNotification;  // "使用系统通知"
  TImageButton* ImageButton1;        // "确定"
  TImageButton* ImageButton2;        // "取消"
  TQualityImage* Image2;             // the title icon's picture, hidden

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CloseWith(TModalResult result);
  // False when any of them could not be stored.
  bool WriteSettings();
  void LoadSettings();

  TConfig& FCfg;
  static constexpr size_t kBoxes = 5;
  // The boxes as last loaded or stored, in the order written: only a box
  // the user changed is written, so "确定" never turns the close prompt off
  // (which any write of CloseToTray does) unasked.
  std::array<bool, kBoxes> FStored{};
  TModalResult FResult = mrNone;
  TModalResult FLastResult = mrNone;
};

}  // namespace zefo
