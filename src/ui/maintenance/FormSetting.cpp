/*
 * Runs the settings window over a TConfig: the five boxes are loaded once, "确定" closes with mrOk,
 * and closeEvent writes only the boxes that differ from FStored. Any other closing counts as
 * mrCancel and leaves the boxes as the user left them. When a write fails, the boxes are reloaded
 * from the config and the user is told.
 */
#include "ui/maintenance/FormSetting.h"

#include <QCloseEvent>

#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "ui/maintenance/DialogControls.h"
#include "ui/maintenance/MessageWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"

namespace zefo {

TSettingForm::TSettingForm(TConfig& cfg) : TZFCommonForm(nullptr), FCfg(cfg) {
  setObjectName(QStringLiteral("SettingForm"));
  setWindowTitle(QStringLiteral("设置"));
  SetUpDialog(QSize(455, 291));
  for (QWidget* b : {FButtonMin, FButtonMax, FButtonRestore}) b->hide();

  Image2 = MakeSkinImage(this, "Image2", {0, 0, 18, 17}, "tray_normal");
  Image2->hide();
  // The hidden image only supplies the tray picture to the title icon.
  Icon()->SetPicture(Image2->Picture());

  RunOnStartup =
      MakeDialogCheckBox(this, "RunOnStartup", {44, 58, 380, 22}, QStringLiteral("开机自启，有更新马上知道"));
  MainpanelOnTop =
      MakeDialogCheckBox(this, "MainpanelOnTop", {44, 92, 380, 22}, QStringLiteral("主面板始终在前"));
  CloseToTray = MakeDialogCheckBox(this, "CloseToTray", {44, 126, 380, 22},
                                   QStringLiteral("点击关闭按钮时，隐藏主面板到托盘"));
  OpenBrowser =
      MakeDialogCheckBox(this, "OpenBrowser", {44, 160, 380, 22}, QStringLiteral("始终使用默认浏览器播放"));
  SystemNotification =
      MakeDialogCheckBox(this, "SystemNotification", {44, 194, 380, 22}, QStringLiteral("使用系统通知"));
  ImageButton1 = MakeDialogButton(this, "ImageButton1", {268, 246}, QStringLiteral("确定"));
  ImageButton2 = MakeDialogButton(this, "ImageButton2", {356, 246}, QStringLiteral("取消"), false);
  connect(ImageButton1, &TImageButton::Clicked, this, [this] { CloseWith(mrOk); });
  connect(ImageButton2, &TImageButton::Clicked, this, [this] { CloseWith(mrCancel); });

  ShowMessage = [this](const QString& text) { ShowMessageWindow(this, text); };

  // Once: later openings show the boxes as the user left them.
  LoadSettings();
}

void TSettingForm::LoadSettings() {
  // The array order matches both the boxes below and the writers in WriteSettings.
  FStored = {FCfg.RunOnStartup(), FCfg.MainPanelOnTop(), FCfg.CloseToTray(), FCfg.OpenBrowser(),
             FCfg.SystemNotification()};
  RunOnStartup->SetChecked(FStored[0]);
  MainpanelOnTop->SetChecked(FStored[1]);
  CloseToTray->SetChecked(FStored[2]);
  OpenBrowser->SetChecked(FStored[3]);
  SystemNotification->SetChecked(FStored[4]);
}

// Only records the result; closeEvent acts on it.
void TSettingForm::CloseWith(TModalResult result) {
  FResult = result;
  close();
}

void TSettingForm::closeEvent(QCloseEvent* event) {
  // Any closing but "确定" (the frame's button, the window manager) is a
  // cancel.
  FLastResult = FResult == mrOk ? mrOk : mrCancel;
  FResult = mrNone;
  if (FLastResult == mrOk && !WriteSettings()) {
    LogError(QStringLiteral("TSettingForm: the settings could not be stored in %1").arg(FCfg.Folder()));
    // The boxes show what is stored, and the user learns why.
    LoadSettings();
    if (ShowMessage) ShowMessage(SettingsNotStoredText(FCfg.Folder()));
  }
  // The base closeEvent runs either way, so the window closes even when storing failed.
  TZFCommonForm::closeEvent(event);
}

bool TSettingForm::WriteSettings() {
  // This order: the autorun entry first, then the main window's stacking,
  // which changes at once through OnMainPanelOnTop. Each changed one is
  // tried.
  const std::array<bool, kBoxes> shown = {RunOnStartup->Checked(), MainpanelOnTop->Checked(),
                                          CloseToTray->Checked(), OpenBrowser->Checked(),
                                          SystemNotification->Checked()};
  const std::array<std::function<bool(bool)>, kBoxes> writes = {
      [this](bool v) { return FCfg.SetRunOnStartup(v); },
      [this](bool v) { return FCfg.SetMainPanelOnTop(v); }, [this](bool v) { return FCfg.SetCloseToTray(v); },
      [this](bool v) { return FCfg.SetOpenBrowser(v); },
      [this](bool v) { return FCfg.SetSystemNotification(v); }};
  bool stored = true;
  // A failed write does not stop the loop: with boxes 1 and 3 changed and the write of 1 failing,
  // box 3 is still written and FStored[3] updated, and false is returned.
  for (size_t i = 0; i < shown.size(); ++i) {
    // A skipped box costs no write and cannot fail.
    if (shown[i] == FStored[i]) continue;
    if (writes[i](shown[i]))
      FStored[i] = shown[i];
    else
      stored = false;
  }
  // Also true when no box changed.
  return stored;
}

}  // namespace zefo
