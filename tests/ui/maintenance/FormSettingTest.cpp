// The settings window on a temporary config.ini: the boxes are read once,
// only "确定" writes, and it writes the five settings in their order.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <memory>

#include "IniFileTest.h"
#include "ReadOnlyFolder.h"
#include "platform/Autorun.h"
#include "shell/Config.h"
#include "shell/IniHelper.h"
#include "ui/maintenance/FormSetting.h"
#include "ui/maintenance/MessageWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/QualityImage.h"

namespace zefo {
namespace {

const QString kSection = QStringLiteral("Settings");

class FormSettingTest : public test::IniFileTest {
 protected:
  void SetUp() override {
    test::IniFileTest::SetUp();
    ini = std::make_unique<TIniHelper>(path_);
    cfg = std::make_unique<TConfig>(*ini);
  }
  TSettingForm& Create() {
    form = std::make_unique<TSettingForm>(*cfg);
    form->show();
    return *form;
  }
  // The keys of section "Settings" in the order they stand in the file.
  QStringList KeysInFile() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList keys;
    bool inSection = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw).trimmed();
      if (line.startsWith(QLatin1Char('['))) {
        inSection = line == QStringLiteral("[Settings]");
      } else if (inSection && line.contains(QLatin1Char('='))) {
        keys << line.section(QLatin1Char('='), 0, 0);
      }
    }
    return keys;
  }

  std::unique_ptr<TIniHelper> ini;
  std::unique_ptr<TConfig> cfg;
  std::unique_ptr<TSettingForm> form;
};

TEST_F(FormSettingTest, ShowsTheFiveSwitchesOfTheSettingsOnItsOwnWindow) {
  ini->WriteBool(kSection, QStringLiteral("RunOnStartup"), true);
  ini->WriteBool(kSection, QStringLiteral("MainPanelOnTop"), false);
  ini->WriteBool(kSection, QStringLiteral("CloseToTray"), false);
  ini->WriteBool(kSection, QStringLiteral("UseBrowser"), true);
  ini->WriteBool(kSection, QStringLiteral("UseSystemNotification"), true);
  TSettingForm& f = Create();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("设置"));
  EXPECT_EQ(f.size(), QSize(455, 291));
  EXPECT_EQ(f.parentWidget(), nullptr);  // a taskbar button of its own
  EXPECT_FALSE(f.Icon()->Picture().isNull());
  EXPECT_FALSE(f.Image2->isVisible());
  EXPECT_FALSE(f.FButtonMin->isVisible());
  EXPECT_FALSE(f.FButtonMax->isVisible());
  EXPECT_TRUE(f.FButtonClose->isVisible());
  const struct {
    TImgCheckBox* box;
    const char* text;
    bool checked;
  } rows[] = {{f.RunOnStartup, "开机自启，有更新马上知道", true},
              {f.MainpanelOnTop, "主面板始终在前", false},
              {f.CloseToTray, "点击关闭按钮时，隐藏主面板到托盘", false},
              {f.OpenBrowser, "始终使用默认浏览器播放", true},
              {f.SystemNotification, "使用系统通知", true}};
  // One below the other at the same step, in one column, all alike.
  int y = 58;
  for (const auto& r : rows) {
    EXPECT_EQ(r.box->Text(), QString::fromUtf8(r.text));
    EXPECT_EQ(r.box->Checked(), r.checked) << r.text;
    EXPECT_EQ(r.box->geometry(), QRect(44, y, 380, 22)) << r.text;
    EXPECT_FALSE(r.box->CurrentPicture().isNull());
    y += 34;
  }
  EXPECT_EQ(f.ImageButton1->Text(), QStringLiteral("确定"));
  EXPECT_EQ(f.ImageButton2->Text(), QStringLiteral("取消"));
  // The buttons stand below the last box, as far from the bottom as before.
  for (const TImageButton* b : {f.ImageButton1, f.ImageButton2}) {
    EXPECT_EQ(b->y(), 246);
    EXPECT_GT(b->y(), f.SystemNotification->geometry().bottom() + 20);
    EXPECT_LE(b->geometry().bottom(), f.height() - 10);
  }
  // Presses on the controls are theirs; the background drags the window.
  EXPECT_TRUE(PressOnControl(f, f.RunOnStartup->geometry().center()));
  EXPECT_TRUE(PressOnControl(f, f.ImageButton1->geometry().center()));
  EXPECT_FALSE(PressOnControl(f, QPoint(10, 200)));
}

TEST_F(FormSettingTest, TheBoxesAreReadOnceAtCreation) {
  TSettingForm& f = Create();
  EXPECT_FALSE(f.MainpanelOnTop->Checked());
  EXPECT_TRUE(f.CloseToTray->Checked());  // never answered: hide
  ini->WriteBool(kSection, QStringLiteral("MainPanelOnTop"), true);
  ini->WriteBool(kSection, QStringLiteral("CloseToTray"), false);
  f.close();
  f.show();
  EXPECT_FALSE(f.MainpanelOnTop->Checked());
  EXPECT_TRUE(f.CloseToTray->Checked());
}

TEST_F(FormSettingTest, OkWritesTheFiveSettingsInOrder) {
  TSettingForm& f = Create();
  // Each box the other way than the unwritten defaults.
  for (TImgCheckBox* box :
       {f.RunOnStartup, f.MainpanelOnTop, f.CloseToTray, f.OpenBrowser, f.SystemNotification})
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
  int fired = 0;
  QStringList keysWhenFired;
  bool autorunWhenFired = false;
  cfg->OnMainPanelOnTop = [&](TConfig& sender) {
    ++fired;
    EXPECT_EQ(&sender, cfg.get());
    EXPECT_TRUE(sender.MainPanelOnTop());  // already written when it fires
    keysWhenFired = KeysInFile();
    autorunWhenFired = !ReadAutorunCommand().isEmpty();
  };
  QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.ModalResult(), TSettingForm::mrOk);
  EXPECT_EQ(fired, 1);
  // The autorun entry and its setting come before the stacking; the rest
  // after it.
  EXPECT_EQ(keysWhenFired, (QStringList{QStringLiteral("RunOnStartup"), QStringLiteral("MainPanelOnTop")}));
  EXPECT_TRUE(autorunWhenFired);
  // A fresh file gets each key appended as it is first written.
  EXPECT_EQ(KeysInFile(), (QStringList{QStringLiteral("RunOnStartup"), QStringLiteral("MainPanelOnTop"),
                                       QStringLiteral("CloseToTray"), QStringLiteral("UseBrowser"),
                                       QStringLiteral("UseSystemNotification")}));
  EXPECT_TRUE(cfg->RunOnStartup());
  EXPECT_TRUE(cfg->MainPanelOnTop());
  EXPECT_FALSE(cfg->CloseToTray());
  EXPECT_FALSE(cfg->ClosePromot());
  EXPECT_TRUE(cfg->OpenBrowser());
  EXPECT_TRUE(cfg->SystemNotification());

  // Clearing the start-up box again takes the autorun entry away.
  f.show();
  QTest::mouseClick(f.RunOnStartup, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  EXPECT_FALSE(cfg->RunOnStartup());
  EXPECT_TRUE(ReadAutorunCommand().isEmpty());
  EXPECT_EQ(fired, 1);  // the stacking was not changed, so not written again
}

// "确定" writes only the boxes the user changed: confirming the settings as
// shown leaves the close prompt on, and a setting changed elsewhere since
// the window read it is not overwritten with what the window still shows.
TEST_F(FormSettingTest, OkWritesOnlyWhatTheUserChanged) {
  TSettingForm& f = Create();
  ASSERT_TRUE(cfg->ClosePromot());
  QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  EXPECT_EQ(f.ModalResult(), TSettingForm::mrOk);
  EXPECT_TRUE(cfg->ClosePromot()) << "the close prompt was turned off unasked";
  EXPECT_TRUE(KeysInFile().isEmpty());

  ini->WriteBool(kSection, QStringLiteral("UseBrowser"), true);  // changed elsewhere
  f.show();
  QTest::mouseClick(f.MainpanelOnTop, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  EXPECT_EQ(KeysInFile(), (QStringList{QStringLiteral("UseBrowser"), QStringLiteral("MainPanelOnTop")}));
  EXPECT_TRUE(cfg->MainPanelOnTop());
  EXPECT_TRUE(cfg->OpenBrowser());
  EXPECT_TRUE(cfg->ClosePromot());

  // The notification box alone: only its key is written.
  ini->WriteBool(kSection, QStringLiteral("UseSystemNotification"), true);  // changed elsewhere
  f.show();
  ASSERT_FALSE(f.SystemNotification->Checked());  // read once, at creation
  QTest::mouseClick(f.SystemNotification, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(f.SystemNotification, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  EXPECT_TRUE(cfg->SystemNotification()) << "a box changed and changed back was written";
  ini->WriteBool(kSection, QStringLiteral("UseSystemNotification"), false);
  f.show();
  QTest::mouseClick(f.SystemNotification, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  EXPECT_TRUE(cfg->SystemNotification());
  EXPECT_EQ(KeysInFile(), (QStringList{QStringLiteral("UseBrowser"), QStringLiteral("MainPanelOnTop"),
                                       QStringLiteral("UseSystemNotification")}));
  EXPECT_TRUE(cfg->ClosePromot());

  // A box changed and changed back is no change.
  f.show();
  QTest::mouseClick(f.CloseToTray, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(f.CloseToTray, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  EXPECT_TRUE(cfg->ClosePromot());
}

TEST_F(FormSettingTest, EveryOtherWayOfClosingStoresNothingAndKeepsTheBoxes) {
  const struct {
    const char* how;
    std::function<void(TSettingForm&)> close;
  } ways[] = {{"取消", [](TSettingForm& f) { QTest::mouseClick(f.ImageButton2, Qt::LeftButton); }},
              {"frame", [](TSettingForm& f) { QTest::mouseClick(f.FButtonClose, Qt::LeftButton); }},
              {"window manager", [](TSettingForm& f) { f.close(); }}};
  for (const auto& way : ways) {
    QFile::remove(path_);
    TSettingForm& f = Create();
    int fired = 0;
    cfg->OnMainPanelOnTop = [&](TConfig&) { ++fired; };
    QTest::mouseClick(f.MainpanelOnTop, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(f.SystemNotification, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(f.MainpanelOnTop->Checked());
    ASSERT_TRUE(f.SystemNotification->Checked());
    way.close(f);
    EXPECT_FALSE(f.isVisible()) << way.how;
    EXPECT_EQ(f.ModalResult(), TSettingForm::mrCancel) << way.how;
    EXPECT_FALSE(QFile::exists(path_)) << way.how;
    EXPECT_EQ(fired, 0) << way.how;
    EXPECT_TRUE(ReadAutorunCommand().isEmpty()) << way.how;
    // Opened again: as it was left, and "确定" now stores it.
    f.show();
    EXPECT_TRUE(f.MainpanelOnTop->Checked()) << way.how;
    EXPECT_TRUE(f.SystemNotification->Checked()) << way.how;
    QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
    EXPECT_TRUE(cfg->MainPanelOnTop()) << way.how;
    EXPECT_TRUE(cfg->SystemNotification()) << way.how;
    EXPECT_EQ(fired, 1) << way.how;
    // An "确定" earlier does not make the next frame close an OK.
    f.show();
    QTest::mouseClick(f.MainpanelOnTop, Qt::LeftButton, {}, QPoint(5, 5));
    way.close(f);
    EXPECT_TRUE(cfg->MainPanelOnTop()) << way.how;
    EXPECT_EQ(fired, 1) << way.how;
    cfg->OnMainPanelOnTop = nullptr;
    form.reset();
  }
}

// "确定" on a data folder that cannot be written stores nothing: the user is
// told so, with the folder, and the boxes show what is stored, not what was
// asked for. Once the folder can be written, "确定" stores again.
TEST_F(FormSettingTest, OkOnAFolderThatCannotBeWrittenSaysSoAndShowsWhatIsStored) {
  ini->WriteBool(kSection, QStringLiteral("CloseToTray"), true);
  ini->WriteBool(kSection, QStringLiteral("UseBrowser"), true);
  TSettingForm& f = Create();
  QStringList messages;
  f.ShowMessage = [&](const QString& text) { messages << text; };
  for (TImgCheckBox* box :
       {f.RunOnStartup, f.MainpanelOnTop, f.CloseToTray, f.OpenBrowser, f.SystemNotification})
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
  const QString folder = QFileInfo(path_).absolutePath();
  const auto fileText = [this] {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray before = fileText();
  {
    test::ReadOnlyFolder readOnly(folder);
    QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  }
  EXPECT_EQ(fileText(), before);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], SettingsNotStoredText(folder));
  EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(folder))) << messages[0].toStdString();
  EXPECT_FALSE(f.RunOnStartup->Checked());
  EXPECT_FALSE(f.MainpanelOnTop->Checked());
  EXPECT_TRUE(f.CloseToTray->Checked());
  EXPECT_TRUE(f.OpenBrowser->Checked());
  EXPECT_FALSE(f.SystemNotification->Checked());
  EXPECT_TRUE(ReadAutorunCommand().isEmpty()) << "no autostart entry for a setting not stored";

  f.show();
  QTest::mouseClick(f.OpenBrowser, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(f.ImageButton1, Qt::LeftButton);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_FALSE(cfg->OpenBrowser());
  EXPECT_TRUE(cfg->CloseToTray());
}

// The message window shows its text as it is: a folder name is no markup.
TEST(MessageWindowTest, ShowsItsTextAsPlainText) {
  const QString folder = QStringLiteral("/home/<b>a</b>/.local/share/Zefo/");
  const QString text = SettingsNotStoredText(folder);
  EXPECT_TRUE(text.contains(QStringLiteral("/home/<b>a</b>/.local/share/Zefo\n"))) << text.toStdString();
  EXPECT_TRUE(LoginNotStoredText(folder).contains(QStringLiteral("/home/<b>a</b>/.local/share/Zefo\n")));
  std::unique_ptr<QMessageBox> box(MakeMessageWindow(nullptr, text));
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->text(), text);
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

}  // namespace
}  // namespace zefo
