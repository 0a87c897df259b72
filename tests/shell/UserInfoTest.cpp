// The user identity: the anonymous id made once and kept, the login name,
// the machine code and its check value.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

#include "IniFileTest.h"
#include "ReadOnlyFolder.h"
#include "shell/IniHelper.h"
#include "shell/ServiceConfig.h"
#include "shell/UserInfo.h"

using namespace zefo;

namespace {

// path_ and WriteFile come from test::IniFileTest.
class UserInfoTest : public test::IniFileTest {};

// With no UserId stored, the first TUserInfo reports FirstLogin, makes a 32-character upper-case
// hex id and stores it at once; a second TUserInfo reads the same id back.
TEST_F(UserInfoTest, FirstRunCreatesAnIdThatLaterRunsKeep) {
  TIniHelper ini(path_);
  QString id;
  {
    TUserInfo user(ini);
    EXPECT_TRUE(user.FirstLogin());
    id = user.ID();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(id).hasMatch())
        << id.toStdString();
    // With no login name, GetLoginName falls back to the id.
    EXPECT_EQ(user.GetLoginName(), id);
    EXPECT_EQ(ini.ReadString(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QString()), id);
  }
  TUserInfo again(ini);
  EXPECT_FALSE(again.FirstLogin());
  EXPECT_EQ(again.ID(), id);
}

// Setters write through to the file, as the fresh TUserInfo reads show. Reset clears the login
// name, profile, avatar and third name, but keeps the id when the login name was different from
// it.
TEST_F(UserInfoTest, LoginNameWinsOverTheIdAndResetKeepsTheId) {
  TIniHelper ini(path_);
  TUserInfo user(ini);
  const QString id = user.ID();
  user.SetLoginName(QStringLiteral("qq_123"));
  user.SetProfilename(QStringLiteral("小明"));
  user.SetAvatar(QStringLiteral("avatar.png"));
  user.SetThirdName(QStringLiteral("3rd"));
  EXPECT_EQ(TUserInfo(ini).GetLoginName(), QStringLiteral("qq_123"));
  EXPECT_EQ(TUserInfo(ini).ProfileName(), QStringLiteral("小明"));
  user.Reset();
  EXPECT_EQ(user.GetLoginName(), id);
  EXPECT_EQ(user.ProfileName(), QString());
  EXPECT_EQ(user.Avatar(), QString());
  EXPECT_EQ(TUserInfo(ini).ThirdName(), QString());
}

// A login is stored in one write, or not at all: in a folder that cannot
// be written nothing changes, neither in the file nor in the identity.
TEST_F(UserInfoTest, ALoginIsStoredAllAtOnceOrNotAtAll) {
  TIniHelper ini(path_);
  TUserInfo user(ini);
  // The id is captured so the failed login below can be shown to leave GetLoginName at the id.
  const QString id = user.ID();
  {
    test::ReadOnlyFolder readOnly(QFileInfo(path_).absolutePath());
    EXPECT_FALSE(user.StoreLogin(QStringLiteral("QQ1"), QStringLiteral("qq_1"), QStringLiteral("小明"),
                                 QStringLiteral("/a/qq_1")));
  }
  // Both the object in memory and a fresh one read from the file are checked, so a failed
  // StoreLogin changes neither.
  for (const TUserInfo& u : {user, TUserInfo(ini)}) {
    EXPECT_EQ(u.GetLoginName(), id);
    EXPECT_TRUE(u.ThirdName().isEmpty());
    EXPECT_TRUE(u.ProfileName().isEmpty());
    EXPECT_TRUE(u.Avatar().isEmpty());
  }
  // Without a login name (a provider account bound to this user) the name stays.
  ASSERT_TRUE(
      user.StoreLogin(QStringLiteral("QQ2"), std::nullopt, QStringLiteral("小红"), QStringLiteral("/a/b")));
  // The full store replaces the third name, profile and avatar left by the previous call, and sets
  // the login name.
  ASSERT_TRUE(user.StoreLogin(QStringLiteral("QQ1"), QStringLiteral("qq_1"), QStringLiteral("小明"),
                              QStringLiteral("/a/qq_1")));
  for (const TUserInfo& u : {user, TUserInfo(ini)}) {
    EXPECT_EQ(u.GetLoginName(), QStringLiteral("qq_1"));
    EXPECT_EQ(u.ThirdName(), QStringLiteral("QQ1"));
    EXPECT_EQ(u.ProfileName(), QStringLiteral("小明"));
    EXPECT_EQ(u.Avatar(), QStringLiteral("/a/qq_1"));
  }
}

// When the login name equals the id, Reset makes a new id and stores it, so a fresh TUserInfo
// reads the new one.
TEST_F(UserInfoTest, ResetGivesANewIdWhenTheNameWasTheId) {
  TIniHelper ini(path_);
  TUserInfo user(ini);
  const QString id = user.ID();
  user.SetLoginName(id);
  user.Reset();
  EXPECT_NE(user.ID(), id);
  EXPECT_EQ(TUserInfo(ini).ID(), user.ID());
}

// SID2 must equal the hex MD5 of SID followed by ServiceConfig::SidSuffix, compared ignoring case.
// Otherwise MachineCode is empty, while the other keys in the section still read normally.
TEST_F(UserInfoTest, MachineCodeNeedsAMatchingCheckValue) {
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
    EXPECT_EQ(user.ChannelId(), QStringLiteral("ch7"));
  }
}

}  // namespace
