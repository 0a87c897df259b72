#pragma once
// The settings window: four switches of the user settings, written only
// when the user confirms. The window is kept between openings and shows
// the boxes as they were left; they are read from the settings once.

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

  TImgCheckBox* RunOnStartup;
  TImgCheckBox* MainpanelOnTop;
  TImgCheckBox* CloseToTray;
  TImgCheckBox* OpenBrowser;
  TImageButton* ImageButton1;  // "确定"
  TImageButton* ImageButton2;  // "取消"
  TQualityImage* Image2;       // the title icon's picture, hidden

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CloseWith(TModalResult result);
  void WriteSettings();

  TConfig& FCfg;
  TModalResult FResult = mrNone;
  TModalResult FLastResult = mrNone;
};

}  // namespace zefo
