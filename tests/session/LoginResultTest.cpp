// What a login page hands over, read or refused.

#include <gtest/gtest.h>

#include "session/LoginResult.h"

namespace zefo {
namespace {

struct TCase {
  const char* name;
  const char* json;
  bool ok;
  const char* idstr = "";
  bool bind = false;
  const char* nickname = "";
  const char* avatar = "";
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class LoginResultTest : public ::testing::TestWithParam<TCase> {};

TEST_P(LoginResultTest, ReadsOrRefuses) {
  const TCase& c = GetParam();
  QString error;
  const auto r = ParseLoginResult(QString::fromUtf8(c.json), &error);
  ASSERT_EQ(r.has_value(), c.ok) << error.toStdString();
  if (!c.ok) {
    EXPECT_FALSE(error.isEmpty());
    return;
  }
  EXPECT_EQ(r->idstr, QString::fromUtf8(c.idstr));
  EXPECT_EQ(r->bind, c.bind);
  EXPECT_EQ(r->nickname, QString::fromUtf8(c.nickname));
  EXPECT_EQ(r->avatarUrl, QString::fromUtf8(c.avatar));
}

INSTANTIATE_TEST_SUITE_P(
    Results, LoginResultTest,
    ::testing::Values(
        TCase{"bound",
              R"({"code":1,"user":[{"name":"QQ测试用户","idstr":"QQ10001","Bind":true,"nickname":"u1",
                 "avatar_large":"http://a/l.jpg","profileImageUrl":"http://a/s.png"}]})",
              true, "QQ10001", true, "u1", "http://a/l.jpg"},
        TCase{
            "unbound_small_picture_only",
            R"({"code":1,"user":[{"name":"n","idstr":"SINA40004","Bind":false,"profileImageUrl":"http://a/s.png"}]})",
            true, "SINA40004", false, "", "http://a/s.png"},
        TCase{"no_bind_member", R"({"user":[{"name":"n","idstr":"X1"}]})", true, "X1", false, "", ""},
        TCase{"not_json", "<html>", false}, TCase{"no_user", R"({"code":1})", false},
        TCase{"empty_user", R"({"code":1,"user":[]})", false},
        TCase{"user_not_array", R"({"user":{"name":"n","idstr":"X"}})", false},
        TCase{"user_holds_no_object", R"({"user":["x"]})", false},
        TCase{"idstr_a_number", R"({"user":[{"name":"n","idstr":123}]})", false},
        TCase{"bind_as_text", R"({"user":[{"name":"n","idstr":"X","Bind":"true"}]})", false},
        TCase{"bound_without_nickname", R"({"user":[{"name":"n","idstr":"X","Bind":true}]})", false},
        TCase{"nickname_with_line_break",
              R"({"user":[{"name":"n","idstr":"X","Bind":true,"nickname":"a\r\nb"}]})", false},
        TCase{"idstr_with_control", R"({"user":[{"name":"n","idstr":"X\u0000Y"}]})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginResultSummaryTest, SaysBoundOrNotWithTheLoginNameCut) {
  TLoginResult r;
  r.name = QStringLiteral("显示名");
  r.idstr = QStringLiteral("QQ10001");
  r.avatarUrl = QStringLiteral("http://a/l.jpg");
  EXPECT_EQ(LoginResultSummary(r), QStringLiteral("not bound yet"));
  r.bind = true;
  r.nickname = QStringLiteral("zefo_qq_demo");
  EXPECT_EQ(LoginResultSummary(r), QStringLiteral("bound to the login name zef…"));
  struct {
    const char* name;
    const char* shortened;
  } const cases[] = {{"", ""}, {"ab", "ab"}, {"abc", "abc"}, {"abcd", "abc…"}, {"名字很长", "名字很…"}};
  for (const auto& c : cases)
    EXPECT_EQ(ShortenedName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shortened)) << c.name;
}

}  // namespace
}  // namespace zefo
