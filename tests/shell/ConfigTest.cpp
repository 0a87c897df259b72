// The settings of the Settings section and what writing them sets off.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "IniFileTest.h"
#include "ReadOnlyFolder.h"
#include "platform/Autorun.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/IniHelper.h"

using namespace zefo;

namespace {

// Each test works on the ini file at path_, which comes from test::IniFileTest along with
// WriteFile, the helper that replaces that file's bytes.
class ConfigTest : public test::IniFileTest {};

// Reading defaults must not create the file; only the first setter does, and a fresh TConfig over
// the same helper then reads the stored value back.
TEST_F(ConfigTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  TIniHelper ini(path_);
  TConfig config(ini);
  EXPECT_FALSE(config.RunOnStartup());
  EXPECT_FALSE(config.MainPanelOnTop());
  EXPECT_TRUE(config.CloseToTray());
  EXPECT_TRUE(config.ClosePromot());
  EXPECT_FALSE(config.OpenBrowser());
  EXPECT_FALSE(config.SystemNotification());
  EXPECT_EQ(config.Height(), 635);
  // All seven getters above have run and the file still does not exist, so reading a default never
  // writes it.
  EXPECT_FALSE(QFileInfo::exists(path_));
  config.SetHeight(700);
  EXPECT_TRUE(QFileInfo::exists(path_));
  EXPECT_EQ(TConfig(ini).Height(), 700);
}

// UseBrowser is read as an integer, so any non-zero number is true; text that is not an integer,
// and an empty value, fall back to false, the same default OpenBrowser gave in the first test.
TEST_F(ConfigTest, BooleansAreWrittenAsDigitsAndAnyNonZeroIntegerReadsTrue) {
  struct Case {
    const char* stored;
    bool expected;
  } cases[] = {{"1", true}, {"0", false}, {"2", true}, {"-5", true}, {"yes", false}, {"", false}};
  TIniHelper ini(path_);
  // Each case overwrites the same key through the raw helper and then builds a new TConfig, so no
  // value from an earlier case can carry over.
  for (const Case& c : cases) {
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("UseBrowser"), QString::fromUtf8(c.stored));
    EXPECT_EQ(TConfig(ini).OpenBrowser(), c.expected) << c.stored;
  }
  // Setters store true as the digit 1, not as a word, so other readers of the file see an integer.
  TConfig(ini).SetOpenBrowser(true);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("UseBrowser"), QString()),
            QStringLiteral("1"));
  TConfig(ini).SetSystemNotification(true);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("UseSystemNotification"), QString()),
            QStringLiteral("1"));
  EXPECT_TRUE(TConfig(ini).SystemNotification());
}

// CloseToTray defaults to true, and ClosePromot stays true only while CloseToTray holds no
// readable integer. Either 0 or 1 counts as an answer and ends the prompt, while "abc" leaves both
// the prompt and the default in place.
TEST_F(ConfigTest, ClosePromotUntilCloseToTrayIsAnswered) {
  struct Case {
    const char* file;
    bool promot;
    bool closeToTray;
  } cases[] = {
      {"", true, true},
      {"[Settings]\nCloseToTray=1\n", false, true},
      {"[Settings]\nCloseToTray=0\n", false, false},
      {"[Settings]\nCloseToTray=abc\n", true, true},
  };
  for (const Case& c : cases) {
    // Rewriting the file and making a new helper and config per case means every case starts from
    // its own bytes.
    WriteFile(c.file);
    TIniHelper ini(path_);
    TConfig config(ini);
    EXPECT_EQ(config.ClosePromot(), c.promot) << c.file;
    EXPECT_EQ(config.CloseToTray(), c.closeToTray) << c.file;
  }
}

// A file that cannot be parsed gives the defaults, and a write over it still succeeds and reads
// back.
TEST_F(ConfigTest, GarbageFileReadsDefaults) {
  static const char kGarbage[] = "\x00\xff\xfe[[[=\n=x\n[Settings\nHeight=tall\n";
  // Passing the length explicitly keeps every byte of the array, including embedded zero bytes,
  // and drops only the terminator.
  WriteFile(QByteArray(kGarbage, sizeof(kGarbage) - 1));
  TIniHelper ini(path_);
  TConfig config(ini);
  EXPECT_EQ(config.Height(), 635);
  EXPECT_TRUE(config.CloseToTray());
  config.SetHeight(500);
  EXPECT_EQ(config.Height(), 500);
}

// The handler runs once per SetMainPanelOnTop call and receives the config itself. Inside it, the
// getter already returns the new value, so the write happens before the event is raised.
TEST_F(ConfigTest, MainPanelOnTopRaisesEventAfterWriting) {
  TIniHelper ini(path_);
  TConfig config(ini);
  int raised = 0;
  config.OnMainPanelOnTop = [&](TConfig& sender) {
    ++raised;
    EXPECT_EQ(&sender, &config);
    EXPECT_TRUE(sender.MainPanelOnTop());
  };
  config.SetMainPanelOnTop(true);
  EXPECT_EQ(raised, 1);
}

// Turning RunOnStartup on writes an autorun entry whose command ends with the autostart and tray
// switches. Asking again keeps an entry whose command matches ignoring case, and turning it off
// deletes the file.
TEST_F(ConfigTest, RunOnStartupWritesTheEntryOnceAndDeletesIt) {
  TIniHelper ini(path_);
  TConfig config(ini);
  config.SetRunOnStartup(true);
  ASSERT_TRUE(QFileInfo::exists(AutorunEntryPath()));
  EXPECT_EQ(ReadAutorunCommand(), AutorunCommand(ExecutablePath()));
  EXPECT_TRUE(ReadAutorunCommand().endsWith(QStringLiteral("\" -autostart -tray")));
  const QDateTime written = QFileInfo(AutorunEntryPath()).lastModified();
  // The same command in another case counts as unchanged.
  {
    // The entry is rewritten with the same command upper-cased, so the second
    // SetRunOnStartup(true) shows whether the comparison ignores case.
    QFile f(AutorunEntryPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[Desktop Entry]\nExec=" + AutorunCommand(ExecutablePath()).toUpper() + "\n").toUtf8());
  }
  config.SetRunOnStartup(true);
  // If the setter had rewritten the entry, the command would be back in its original case and this
  // prefix check would fail.
  EXPECT_TRUE(ReadAutorunCommand().startsWith(AutorunCommand(ExecutablePath()).toUpper())) << "not rewritten";
  EXPECT_TRUE(config.RunOnStartup());
  config.SetRunOnStartup(false);
  EXPECT_FALSE(QFileInfo::exists(AutorunEntryPath()));
  EXPECT_FALSE(config.RunOnStartup());
  (void)written;
}

// A setting that cannot be stored says so, and the autorun entry follows
// what is stored, not what was asked for.
TEST_F(ConfigTest, ASettingThatCannotBeStoredSaysSoAndTheEntryFollowsTheFile) {
  TIniHelper ini(path_);
  TConfig config(ini);
  // Storing false first means a true that wrongly landed in the read-only scope would show up
  // below as a change.
  ASSERT_TRUE(config.SetCloseToTray(false));
  {
    // Inside this scope the folder holding the ini file cannot be written, so every setter must
    // report failure by returning false.
    test::ReadOnlyFolder readOnly(QFileInfo(path_).absolutePath());
    EXPECT_FALSE(config.SetRunOnStartup(true));
    EXPECT_FALSE(config.SetCloseToTray(true));
    EXPECT_FALSE(config.SetOpenBrowser(true));
    EXPECT_FALSE(config.SetMainPanelOnTop(true));
    EXPECT_FALSE(config.SetSystemNotification(true));
  }
  // The getters read the file, so each value still equals what was stored before the scope. No
  // autorun entry exists even though SetRunOnStartup(true) was called, because the entry follows
  // the stored value.
  EXPECT_FALSE(config.RunOnStartup());
  EXPECT_FALSE(QFileInfo::exists(AutorunEntryPath()));
  EXPECT_FALSE(config.CloseToTray());
  EXPECT_FALSE(config.OpenBrowser());
  EXPECT_FALSE(config.MainPanelOnTop());
  EXPECT_FALSE(config.SystemNotification());
  // Once the folder is writable again, the same call succeeds and creates the entry.
  EXPECT_TRUE(config.SetRunOnStartup(true));
  EXPECT_TRUE(QFileInfo::exists(AutorunEntryPath()));
  // Folder is the absolute directory of the ini file with a trailing slash.
  EXPECT_EQ(config.Folder(), QFileInfo(path_).absolutePath() + QLatin1Char('/'));
}

}  // namespace

// A position comes back only when both PanelLeft and PanelTop parse as integers. Spaces and minus
// signs are accepted, so " -571 " reads as -571, while a missing, empty or non-numeric half gives
// nullopt.
TEST_F(ConfigTest, PanelPositionNeedsBothNumbersAndIsWrittenAsTwoKeys) {
  struct Case {
    const char *left, *top;  // nullptr: the key is missing
    std::optional<QPoint> expected;
  } cases[] = {
      {"100", "200", QPoint(100, 200)}, {"-1920", " -571 ", QPoint(-1920, -571)},
      {"100", nullptr, std::nullopt},   {nullptr, "200", std::nullopt},
      {"x", "200", std::nullopt},       {"100", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Removing the file before each case keeps keys written by an earlier case out of this one.
    QFile::remove(path_);
    TIniHelper ini(path_);
    if (c.left) ini.WriteString(QStringLiteral("Settings"), QStringLiteral("PanelLeft"), c.left);
    if (c.top) ini.WriteString(QStringLiteral("Settings"), QStringLiteral("PanelTop"), c.top);
    EXPECT_EQ(TConfig(ini).PanelPosition(), c.expected)
        << (c.left ? c.left : "-") << " " << (c.top ? c.top : "-");
  }
  QFile::remove(path_);
  TIniHelper ini(path_);
  TConfig config(ini);
  EXPECT_EQ(config.PanelPosition(), std::nullopt);
  // SetPanelPosition stores x and y as two separate decimal keys, which a fresh TConfig reads back
  // as the same point.
  ASSERT_TRUE(config.SetPanelPosition(QPoint(1500, 40)));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("PanelLeft"), QString()),
            QStringLiteral("1500"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("PanelTop"), QString()),
            QStringLiteral("40"));
  EXPECT_EQ(TConfig(ini).PanelPosition(), QPoint(1500, 40));
}
