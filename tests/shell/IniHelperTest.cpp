// The ini reader and writer on a real file: every read sees the file, a
// write changes one line and lands whole or not at all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "FileSizeLimit.h"
#include "IniFileTest.h"
#include "LogCapture.h"
#include "TestEnv.h"
#include "shell/Config.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"

using namespace zefo;

namespace {

// path_ and WriteFile come from test::IniFileTest, as in the other ini tests.
class IniHelperTest : public test::IniFileTest {};

TEST_F(IniHelperTest, EveryReadSeesTheFileAsItIsNow) {
  // Two versions of the same size written within one millisecond: a cached
  // copy would return the first.
  TIniHelper ini(path_);
  for (const char* text :
       {"[Settings]\nHeight=500\n", "[Settings]\nHeight=600\n", "[Settings]\nHeight=700\n"}) {
    WriteFile(text);
    // mid(18, 3) skips the 11 characters of the section line and the 7 of "Height=" and takes the
    // three digits, for example 500 from the first text.
    EXPECT_EQ(TConfig(ini).Height(), QByteArray(text).mid(18, 3).toInt());
  }
}

// Writes to an existing section, a new key and a new section must leave the comment line, the
// Other section and the existing keys in place.
TEST_F(IniHelperTest, WritesKeepOtherSectionsKeysAndComments) {
  WriteFile(
      "; written by the installer\r\n[UserInfo]\r\nUserChannel=ch9\r\nsid=S1\r\n\r\n[Other]\r\nx=1\r\n");
  TIniHelper ini(path_);
  ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QStringLiteral("ID1"));
  ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("SID"), QStringLiteral("S2"));
  ini.WriteBool(QStringLiteral("Settings"), QStringLiteral("UseBrowser"), true);
  // Section and key names match ignoring case, so lower-case names find keys stored in mixed case.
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
  // The whole file is written back with LF endings, so the comment's CR LF becomes LF while its
  // text stays.
  EXPECT_TRUE(text.startsWith("; written by the installer\n"));
  EXPECT_FALSE(text.contains('\r')) << "written with LF line endings";
  // Writing two keys into UserInfo must reuse the one existing section rather than add another.
  EXPECT_EQ(text.count("[UserInfo]"), 1);
}

// LF, CR LF, lone CR, and a missing final break all split lines the same way. FirstLogin being
// false shows the stored UserId was found rather than a new one made.
TEST_F(IniHelperTest, EveryLineEndingReads) {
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
    EXPECT_FALSE(user.FirstLogin()) << c.name;
    EXPECT_EQ(user.ID(), QStringLiteral("ID7")) << c.name;
    EXPECT_EQ(user.ChannelId(), QStringLiteral("c")) << c.name;
  }
}

TEST_F(IniHelperTest, AWriteKeepsTheBytesOfEveryOtherLine) {
  // Text that is not UTF-8 (written by another program) must not come back
  // as replacement characters.
  const QByteArray other = "ProfileName=\xb2\xe2\xca\xd4\xff";
  WriteFile("[UserInfo]\r\nUserId=ID1\r\n" + other + "\r\n");
  TIniHelper ini(path_);
  ASSERT_TRUE(ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("UserName"), QStringLiteral("n")));
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Untouched lines keep their exact bytes, only CR LF becomes LF, and the new key is appended at
  // the end of its section.
  EXPECT_EQ(f.readAll(), "[UserInfo]\nUserId=ID1\n" + other + "\nUserName=n\n");
}

// Reading stops at a size cap below the 3 MiB of filler. The key near the start is found, but the
// Settings section after the filler is not, so Height gives its default of 635.
TEST_F(IniHelperTest, AHugeFileIsReadOnlyAsFarAsTheCap) {
  QByteArray text = "[UserInfo]\nUserId=ID1\n[Filler]\n";
  const QByteArray filler(100, 'x');
  while (text.size() < 3 * 1024 * 1024) text += "k=" + filler + "\n";
  text += "[Settings]\nHeight=700\n";
  WriteFile(text);
  TIniHelper ini(path_);
  EXPECT_EQ(TUserInfo(ini).ID(), QStringLiteral("ID1"));
  EXPECT_EQ(TConfig(ini).Height(), 635) << "what lies past the cap is not read";
}

// Writing values equal to those stored returns true without rewriting, so the metadata change time
// stays the same and even a 1-byte file size limit cannot make the call fail.
TEST_F(IniHelperTest, TheSameValuesAgainLeaveTheFileAlone) {
  WriteFile("[Settings]\nRunOnStartup=0\nPanelLeft=10\nPanelTop=0\n");
  TIniHelper ini(path_);
  const auto changeTime = [&] { return QFileInfo(path_).fileTime(QFileDevice::FileMetadataChangeTime); };
  const QDateTime before = changeTime();
  // The pause makes any rewrite show up as a different change time.
  QThread::msleep(20);
  {
    // Not even a full disk is touched.
    test::FileSizeLimit disk(1);
    EXPECT_TRUE(ini.WriteBool(QStringLiteral("Settings"), QStringLiteral("RunOnStartup"), false));
    EXPECT_TRUE(
        ini.WriteStrings(QStringLiteral("Settings"), {{QStringLiteral("PanelLeft"), QStringLiteral("10")},
                                                      {QStringLiteral("PanelTop"), QStringLiteral("0")}}));
  }
  EXPECT_EQ(changeTime(), before) << "the file was written again";
  // One value of several changed: written.
  EXPECT_TRUE(
      ini.WriteStrings(QStringLiteral("Settings"), {{QStringLiteral("PanelLeft"), QStringLiteral("10")},
                                                    {QStringLiteral("PanelTop"), QStringLiteral("5")}}));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("PanelTop"), -1), 5);
  EXPECT_NE(changeTime(), before);
}

// When the new content cannot be written, the call returns false and logs, the old bytes stay, and
// no temporary file is left in the folder.
TEST_F(IniHelperTest, AFullDiskKeepsTheOldFileAndSaysSo) {
  WriteFile("[UserInfo]\nUserId=ID1\n");
  TIniHelper ini(path_);
  test::LogCapture log;
  bool written = true;
  {
    // A 64-byte limit is smaller than the file with a 200-character value added, so the write
    // cannot complete.
    test::FileSizeLimit disk(64);
    written = ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), QString(200, 'p'));
  }
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.Contains(QStringLiteral("TIniHelper.WriteString: cannot write")));
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "[UserInfo]\nUserId=ID1\n");
  EXPECT_EQ(TUserInfo(ini).ID(), QStringLiteral("ID1"));
  EXPECT_EQ(QDir(QFileInfo(path_).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"})
      << "no temporary file is left behind";
}

// A file that exists but cannot be read is not replaced by content built from an empty read, which
// would drop UserId. The test is skipped when the process can read the file anyway.
TEST_F(IniHelperTest, AnUnreadableFileIsNeverOverwritten) {
  WriteFile("[UserInfo]\nUserId=ID1\n");
  ASSERT_TRUE(QFile::setPermissions(path_, QFileDevice::WriteOwner));
  if (QFile(path_).open(QIODevice::ReadOnly)) GTEST_SKIP() << "running as root: every file is readable";
  TIniHelper ini(path_);
  EXPECT_FALSE(ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Height"), QStringLiteral("1")));
  // Read permission is restored so the final check can see that the old UserId survived.
  QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(TUserInfo(ini).ID(), QStringLiteral("ID1"));
}

// An unquoted comma is part of the value, not a list separator.
TEST_F(IniHelperTest, UnquotedCommaValueReadsBackAsOneText) {
  WriteFile("[UserInfo]\nProfileName=a,b,c\n");
  TIniHelper ini(path_);
  EXPECT_EQ(ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), QString()),
            QStringLiteral("a,b,c"));
}

// Commas, a leading @, equals and semicolons, quotes, padding spaces and the empty string must all
// read back exactly as written.
TEST_F(IniHelperTest, ChineseAndSpecialTextsRoundTrip) {
  TIniHelper ini(path_);
  for (const QString& v : {QStringLiteral("小明, 你好"), QStringLiteral("@at"), QStringLiteral("a=b;c\"d"),
                           QStringLiteral(" padded "), QStringLiteral("\"quoted\""), QString()}) {
    ini.WriteString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), v);
    EXPECT_EQ(ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), QString()), v);
  }
}

// Each round starts the writer child and kills it at a later moment, 20 ms plus 17 ms per round.
// The file must then read whole: the UserId of round 0 persists, and any ProfileName is 4000
// copies of one letter, never a mix of two writes.
TEST_F(IniHelperTest, KillingTheProcessMidWriteNeverLeavesAHalfWrittenFile) {
  // The anonymous user id is the user's identity: a torn file would lose it.
  QString id;
  for (int round = 0; round < 8; ++round) {
    QProcess child;
    child.start(test::BinDir() + QStringLiteral("/ini_writer_child"), {path_});
    ASSERT_TRUE(child.waitForStarted(5000));
    // Waits up to 250 × 20 ms = 5 s for the child's first write to create the file.
    for (int i = 0; i < 250 && !QFileInfo::exists(path_); ++i) QThread::msleep(20);
    QThread::msleep(20 + 17 * round);
    child.kill();
    child.waitForFinished(5000);
    TIniHelper ini(path_);
    const QString nowId = ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QString());
    // The first round fixes the expected id, and every later round must read the same one.
    if (id.isEmpty()) id = nowId;
    EXPECT_EQ(nowId, id) << "round " << round;
    const QString profile =
        ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("ProfileName"), QString());
    if (!profile.isEmpty()) {
      EXPECT_EQ(profile.size(), 4000) << "round " << round;
      EXPECT_EQ(profile.count(profile.at(0)), 4000) << "round " << round;
    }
  }
  EXPECT_EQ(id.size(), 32);
}

}  // namespace
