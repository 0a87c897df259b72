// Reading the service's replies: the envelope and members as text.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "net/service/JsonReply.h"

namespace zefo {
namespace {

// JsonText turns any member into text: strings stay as they are, integers have no decimal point, a
// double such as 1e300 comes out with all seventeen significant digits, booleans become true or
// false, arrays and objects become compact JSON, and both null and an absent member give empty
// text.
TEST(JsonReplyTest, MembersReadAsText) {
  const QJsonObject o = QJsonDocument::fromJson(R"({"s":"文字","i":10001,"neg":-7,"f":2.5,"big":1e300,
      "t":true,"n":null,"a":[1,"x"],"o":{"k":1}})")
                            .object();
  const struct {
    const char* member;
    const char* text;
  } cases[] = {
      {"s", "文字"},
      {"i", "10001"},
      {"neg", "-7"},
      {"f", "2.5"},
      {"big", "1.0000000000000001e+300"},
      {"t", "true"},
      {"n", ""},
      {"a", "[1,\"x\"]"},
      {"o", "{\"k\":1}"},
      {"absent", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JsonText(o.value(QLatin1String(c.member))), QString::fromUtf8(c.text)) << c.member;
}

// Success is read only from a numeric code equal to 1, so 1.0 counts because JSON numbers are
// doubles, while the text "1", a zero or no code at all does not.
TEST(JsonReplyTest, OnlyTheNumberOneIsSuccess) {
  const struct {
    const char* text;
    bool object;
    bool success;
  } cases[] = {
      {R"({"code":1})", true, true},    {R"({"code":1.0})", true, true},
      {R"({"code":"1"})", true, false}, {R"({"code":0})", true, false},
      {R"({})", true, false},           {R"([1])", false, false},
      {"not json", false, false},       {"", false, false},
  };
  for (const auto& c : cases) {
    // ReplyObject gives a value only when the text parses as a JSON object; arrays, bad JSON and
    // empty text give nothing, so IsSuccessReply is checked only for objects.
    const std::optional<QJsonObject> reply = ReplyObject(QString::fromUtf8(c.text));
    EXPECT_EQ(reply.has_value(), c.object) << c.text;
    if (reply) {
      EXPECT_EQ(IsSuccessReply(*reply), c.success) << c.text;
    }
  }
}

}  // namespace
}  // namespace zefo
