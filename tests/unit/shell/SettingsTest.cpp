/*
 * Tests the ini reader and writer TIniHelper, together with TConfig and TUserInfo, which keep
 * their values in that file, and the autorun entry helpers. Each test gets fresh XDG folders and a
 * new temporary directory holding the config.ini path, and WriteFile replaces the file's whole
 * content. Between them, the tests expect every read to see the file as it is on disk, every write
 * to keep the other lines' bytes and use LF endings, a failed or interrupted write to leave the
 * old file whole, and any content that cannot be parsed to fall back to defaults.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "Autorun.h"
#include "Config.h"
#include "Defines.h"
#include "FileSizeLimit.h"
#include "IniHelper.h"
#include "LogCapture.h"
#include "ServiceConfig.h"
#include "TestEnv.h"
#include "UserInfo.h"

using namespace zefo;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseFreshXdgFolders();
    // The directory is new and the file does not exist yet, so each test starts from defaults
    // unless it writes the file itself.
    path_ = test::MakeTempDir(QStringLiteral("ini")) + QStringLiteral("/config.ini");
  }
  void WriteFile(const QByteArray& text) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QString path_;
};

TEST_F(SettingsTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  TIniHelper ini(path_);
  TConfig config(ini);
  EXPECT_FALSE(config.RunOnStartup());
  EXPECT_FALSE(config.MainPanelOnTop());
  EXPECT_TRUE(config.CloseToTray());
  EXPECT_TRUE(config.ClosePromot());
  EXPECT_FALSE(config.OpenBrowser());
  EXPECT_EQ(config.Height(), 635);
  // Reading the defaults does not create the file; only the SetHeight call that follows does.
  EXPECT_FALSE(QFileInfo::exists(path_));
  config.SetHeight(700);
  EXPECT_TRUE(QFileInfo::exists(path_));
  EXPECT_EQ(TConfig(ini).Height(), 700);
}

TEST_F(SettingsTest, BooleansAreWrittenAsDigitsAndAnyNonZeroIntegerReadsTrue) {
  struct Case {
    const char* stored;
    bool expected;
  } cases[] = {{"1", true}, {"0", false}, {"2", true}, {"-5", true}, {"yes", false}, {"", false}};
  TIniHelper ini(path_);
  for (const Case& c : cases) {
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("UseBrowser"), QString::fromUtf8(c.stored));
    EXPECT_EQ(TConfig(ini).OpenBrowser(), c.expected) << c.stored;
  }
  // A stored boolean is always written back as the digit "1" or "0", whatever text was there
  // before.
  TConfig(ini).SetOpenBrowser(true);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("UseBrowser"), QString()),
            QStringLiteral("1"));
}

TEST_F(SettingsTest, ClosePromotUntilCloseToTrayIsAnswered) {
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
    WriteFile(c.file);
    TIniHelper ini(path_);
    TConfig config(ini);
    EXPECT_EQ(config.ClosePromot(), c.promot) << c.file;
    EXPECT_EQ(config.CloseToTray(), c.closeToTray) << c.file;
  }
}

TEST_F(SettingsTest, EveryReadSeesTheFileAsItIsNow) {
  // Two versions of the same size written within one millisecond: a cached
  // copy would return the first.
  TIniHelper ini(path_);
  for (const char* text :
       {"[Settings]\nHeight=500\n", "[Settings]\nHeight=600\n", "[Settings]\nHeight=700\n"}) {
    WriteFile(text);
    // The text "[Settings]\n" is 11 bytes and "Height=" adds 7, so mid(18, 3) picks the three
    // digits; for the first version that gives 500.
    EXPECT_EQ(TConfig(ini).Height(), QByteArray(text).mid(18, 3).toInt());
  }
}

TEST_F(SettingsTest, WritesKeepOtherSectionsKeysAndComments) {
  WriteFile(
      "; written by the installer\r\n[UserInfo]\r\nUserChannel=ch9\r\nsid=S1\r\n\r\n[Other]\r\nx=1\r\n");
  TIniHelper ini(path_);
  ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QStringLiteral("ID1"));
  ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("SID"), QStringLiteral("S2"));
  ini.WriteBool(QStringLiteral("Settings"), QStringLiteral("UseBrowser"), true);
  // Lowercase section and key names still find the mixed-case entries written by the installer.
  EXPECT_EQ(ini.ReadString(QStringLiteral("userinfo"), QStringLiteral("userchannel"), QString()),
            QStringLiteral("ch9"))
      << "names compare ignoring case";
  EXPECT_EQ(ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("SID"), QString()),
            QStringLiteral("S2"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QString()),
            QStringLiteral("ID1"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("x"), QString()), QStringLiteral("1"));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Settings"), QStringLiteral("UseBrowser"), false));
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("; written by the installer\n"));
  EXPECT_FALSE(text.contains('\r')) << "written with LF line endings";
  // The new keys go into the existing UserInfo section instead of opening a second one.
  EXPECT_EQ(text.count("[UserInfo]"), 1);
}

TEST_F(SettingsTest, EveryLineEndingReads) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"LF", "[UserInfo]\nUserId=ID7\nUserChannel=c\n"},
      {"CR LF", "[UserInfo]\r\nUserId=ID7\r\nUserChannel=c\r\n"},
      {"CR only", "[UserInfo]\rUserId=ID7\rUserChannel=c\r"},
      {"mixed, no final break", "[UserInfo]\r\nUserId=ID7\rUserChannel=c"},
  };
  for (const auto& c : cases) {
    WriteFile(c.text);
    TIniHelper ini(path_);
    TUserInfo user(ini);
    // A UserId is present in every case, so FirstLogin must be false no matter which line ending
    // the file uses.
    EXPECT_FALSE(user.FirstLogin()) << c.name;
    EXPECT_EQ(user.ID(), QStringLiteral("ID7")) << c.name;
    EXPECT_EQ(user.ChannelId(), QStringLiteral("c")) << c.name;
  }
}

TEST_F(SettingsTest, AWriteKeepsTheBytesOfEveryOtherLine) {
  // Text that is not UTF-8 (written by another program) must not come back
  // as replacement characters.
  const QByteArray other = "ProfileName=\xb2\xe2\xca\xd4\xff";
  // The bytes after "ProfileName=" are not valid UTF-8; the file must keep them unchanged after an
  // unrelated key is written.
  WriteFile("[UserInfo]\r\nUserId=ID1\r\n" + other + "\r\n");
  TIniHelper ini(path_);
  ASSERT_TRUE(ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("UserName"), QStringLiteral("n")));
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Line endings become LF, and the new key is appended at the end of its own section, after the
  // untouched line.
  EXPECT_EQ(f.readAll(), "[UserInfo]\nUserId=ID1\n" + other + "\nUserName=n\n");
}

TEST_F(SettingsTest, AHugeFileIsReadOnlyAsFarAsTheCap) {
  QByteArray text = "[UserInfo]\nUserId=ID1\n[Filler]\n";
  const QByteArray filler(100, 'x');
  while (text.size() < 3 * 1024 * 1024) text += "k=" + filler + "\n";
  text += "[Settings]\nHeight=700\n";
  WriteFile(text);
  TIniHelper ini(path_);
  EXPECT_EQ(TUserInfo(ini).ID(), QStringLiteral("ID1"));
  // The UserInfo section at the start is still read, but Height falls back to its default of 635,
  // because the Settings section lies beyond the read cap.
  EXPECT_EQ(TConfig(ini).Height(), 635) << "what lies past the cap is not read";
}

TEST_F(SettingsTest, AFullDiskKeepsTheOldFileAndSaysSo) {
  WriteFile("[UserInfo]\nUserId=ID1\n");
  TIniHelper ini(path_);
  test::LogCapture log;
  bool written = true;
  {
    // Inside this scope, writes that would grow a file past 64 bytes fail, and the 200-character
    // value is far over that limit.
    test::FileSizeLimit disk(64);
    written = ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), QString(200, 'p'));
  }
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.Contains(QStringLiteral("TIniHelper.WriteString: cannot write")));
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "[UserInfo]\nUserId=ID1\n");
  EXPECT_EQ(TUserInfo(ini).ID(), QStringLiteral("ID1"));
  // QDir::Hidden is included so that a leftover temporary file whose name starts with a dot would
  // also be counted.
  EXPECT_EQ(QDir(QFileInfo(path_).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"})
      << "no temporary file is left behind";
}

TEST_F(SettingsTest, AnUnreadableFileIsNeverOverwritten) {
  WriteFile("[UserInfo]\nUserId=ID1\n");
  // Leaving only the owner's write permission makes the file unreadable for a normal user; the
  // root check below skips the test when reading still works.
  ASSERT_TRUE(QFile::setPermissions(path_, QFileDevice::WriteOwner));
  if (QFile(path_).open(QIODevice::ReadOnly)) GTEST_SKIP() << "running as root: every file is readable";
  TIniHelper ini(path_);
  // The write is refused because the current content cannot be read.
  EXPECT_FALSE(ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Height"), QStringLiteral("1")));
  // Read permission is restored so the next check can show that the original UserId survived.
  QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(TUserInfo(ini).ID(), QStringLiteral("ID1"));
}

TEST_F(SettingsTest, GarbageFileReadsDefaults) {
  static const char kGarbage[] = "\x00\xff\xfe[[[=\n=x\n[Settings\nHeight=tall\n";
  // Subtracting one drops only the terminating NUL, so the leading zero byte stays in the file;
  // building a QByteArray from the bare pointer would stop at that first zero.
  WriteFile(QByteArray(kGarbage, sizeof(kGarbage) - 1));
  TIniHelper ini(path_);
  TConfig config(ini);
  // "[Settings" has no closing bracket and "tall" is not an integer, so Height keeps its default
  // of 635.
  EXPECT_EQ(config.Height(), 635);
  EXPECT_TRUE(config.CloseToTray());
  config.SetHeight(500);
  EXPECT_EQ(config.Height(), 500);
}

TEST_F(SettingsTest, UnquotedCommaValueReadsBackAsOneText) {
  WriteFile("[UserInfo]\nProfileName=a,b,c\n");
  TIniHelper ini(path_);
  EXPECT_EQ(ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), QString()),
            QStringLiteral("a,b,c"));
}

TEST_F(SettingsTest, ChineseAndSpecialTextsRoundTrip) {
  TIniHelper ini(path_);
  for (const QString& v : {QStringLiteral("小明, 你好"), QStringLiteral("@at"), QStringLiteral("a=b;c\"d"),
                           QStringLiteral(" padded "), QStringLiteral("\"quoted\""), QString()}) {
    ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), v);
    EXPECT_EQ(ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), QString()), v);
  }
}

TEST_F(SettingsTest, MainPanelOnTopRaisesEventAfterWriting) {
  TIniHelper ini(path_);
  TConfig config(ini);
  int raised = 0;
  // The handler receives the TConfig that raised it and runs after the value is stored, so reading
  // the value inside the handler already gives true.
  config.OnMainPanelOnTop = [&](TConfig& sender) {
    ++raised;
    EXPECT_EQ(&sender, &config);
    EXPECT_TRUE(sender.MainPanelOnTop());
  };
  config.SetMainPanelOnTop(true);
  EXPECT_EQ(raised, 1);
}

TEST_F(SettingsTest, RunOnStartupWritesTheEntryOnceAndDeletesIt) {
  TIniHelper ini(path_);
  TConfig config(ini);
  config.SetRunOnStartup(true);
  ASSERT_TRUE(QFileInfo::exists(AutorunEntryPath()));
  EXPECT_EQ(ReadAutorunCommand(), AutorunCommand(ExecutablePath()));
  EXPECT_TRUE(ReadAutorunCommand().endsWith(QStringLiteral("\" -autostart -tray")));
  const QDateTime written = QFileInfo(AutorunEntryPath()).lastModified();
  // The same command in another case counts as unchanged.
  {
    QFile f(AutorunEntryPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The entry is rewritten with the same command in upper case; setting the option again must
    // leave it alone, because the comparison ignores case.
    f.write(("[Desktop Entry]\nExec=" + AutorunCommand(ExecutablePath()).toUpper() + "\n").toUtf8());
  }
  config.SetRunOnStartup(true);
  EXPECT_TRUE(ReadAutorunCommand().startsWith(AutorunCommand(ExecutablePath()).toUpper())) << "not rewritten";
  EXPECT_TRUE(config.RunOnStartup());
  config.SetRunOnStartup(false);
  EXPECT_FALSE(QFileInfo::exists(AutorunEntryPath()));
  EXPECT_FALSE(config.RunOnStartup());
  (void)written;
}

TEST(AutorunCommand, QuotesThePathForTheDesktopEntry) {
  EXPECT_EQ(AutorunCommand(QStringLiteral("/opt/my app/zefo")),
            QStringLiteral("\"/opt/my app/zefo\" -autostart -tray"));
  // A '$' in the path is escaped with a backslash inside the double quotes.
  EXPECT_EQ(AutorunCommand(QStringLiteral("/a$b/z")), QStringLiteral("\"/a\\$b/z\" -autostart -tray"));
}

TEST_F(SettingsTest, FirstRunCreatesAnIdThatLaterRunsKeep) {
  TIniHelper ini(path_);
  QString id;
  {
    TUserInfo user(ini);
    EXPECT_TRUE(user.FirstLogin());
    id = user.ID();
    // The generated ID is exactly 32 upper-case hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(id).hasMatch())
        << id.toStdString();
    // While no login name is set, GetLoginName returns the ID.
    EXPECT_EQ(user.GetLoginName(), id);
    EXPECT_EQ(ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QString()), id);
  }
  TUserInfo again(ini);
  EXPECT_FALSE(again.FirstLogin());
  EXPECT_EQ(again.ID(), id);
}

TEST_F(SettingsTest, LoginNameWinsOverTheIdAndResetKeepsTheId) {
  TIniHelper ini(path_);
  TUserInfo user(ini);
  const QString id = user.ID();
  user.SetLoginName(QStringLiteral("qq_123"));
  user.SetProfilename(QStringLiteral("小明"));
  user.SetAvatar(QStringLiteral("avatar.png"));
  user.SetThirdName(QStringLiteral("3rd"));
  EXPECT_EQ(TUserInfo(ini).GetLoginName(), QStringLiteral("qq_123"));
  EXPECT_EQ(TUserInfo(ini).ProfileName(), QStringLiteral("小明"));
  // Reset clears the login name, profile name, avatar and third name, but keeps the ID, because
  // the login name was different from it.
  user.Reset();
  EXPECT_EQ(user.GetLoginName(), id);
  EXPECT_EQ(user.ProfileName(), QString());
  EXPECT_EQ(user.Avatar(), QString());
  EXPECT_EQ(TUserInfo(ini).ThirdName(), QString());
}

TEST_F(SettingsTest, ResetGivesANewIdWhenTheNameWasTheId) {
  TIniHelper ini(path_);
  TUserInfo user(ini);
  const QString id = user.ID();
  // Setting the login name equal to the ID is the case in which Reset must create and store a new
  // ID.
  user.SetLoginName(id);
  user.Reset();
  EXPECT_NE(user.ID(), id);
  EXPECT_EQ(TUserInfo(ini).ID(), user.ID());
}

TEST_F(SettingsTest, MachineCodeNeedsAMatchingCheckValue) {
  const QString sid = QStringLiteral("MACHINE-42");
  const QString good = QString::fromLatin1(
      QCryptographicHash::hash((sid + ServiceConfig::SidSuffix()).toUtf8(), QCryptographicHash::Md5).toHex());
  struct Case {
    QString sid2;
    QString expected;
  } cases[] = {
      {good, sid}, {good.toUpper(), sid}, {QStringLiteral("0000"), QString()}, {QString(), QString()}};
  for (const Case& c : cases) {
    WriteFile(QStringLiteral("[UserInfo]\nUserId=ABC\nUserChannel=ch7\nSID=%1\nSID2=%2\n")
                  .arg(sid, c.sid2)
                  .toUtf8());
    TIniHelper ini(path_);
    TUserInfo user(ini);
    EXPECT_EQ(user.MachineCode(), c.expected) << c.sid2.toStdString();
    // The channel is read the same way whether or not the machine code is accepted.
    EXPECT_EQ(user.ChannelId(), QStringLiteral("ch7"));
  }
}

TEST_F(SettingsTest, KillingTheProcessMidWriteNeverLeavesAHalfWrittenFile) {
  // The anonymous user id is the user's identity: a torn file would lose it.
  QString id;
  for (int round = 0; round < 8; ++round) {
    QProcess child;
    child.start(test::BinDir() + QStringLiteral("/ini_writer_child"), {path_});
    ASSERT_TRUE(child.waitForStarted(5000));
    // The loop waits up to 250 × 20 ms, which is 5 s, for the child to create the file before the
    // timed kill starts.
    for (int i = 0; i < 250 && !QFileInfo::exists(path_); ++i) QThread::msleep(20);
    // The extra delay grows from 20 ms to 139 ms over the eight rounds, so the kill lands at
    // different points of the child's writing.
    QThread::msleep(20 + 17 * round);
    child.kill();
    child.waitForFinished(5000);
    TIniHelper ini(path_);
    const QString nowId = ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QString());
    // The first ID that is read becomes the reference, and every later round must find the same
    // ID.
    if (id.isEmpty()) id = nowId;
    EXPECT_EQ(nowId, id) << "round " << round;
    const QString profile =
        ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), QString());
    if (!profile.isEmpty()) {
      // When a ProfileName is present, it must be 4000 copies of one character; a shorter value or
      // mixed characters would show a partly written file.
      EXPECT_EQ(profile.size(), 4000) << "round " << round;
      EXPECT_EQ(profile.count(profile.at(0)), 4000) << "round " << round;
    }
  }
  // A 32-character ID confirms that a real ID was read at least once, and not an empty value in
  // every round.
  EXPECT_EQ(id.size(), 32);
}

}  // namespace
