// Reading the latest-version reply: the four fields, the optional installer
// digest, and the replies that are not usable.

#include <gtest/gtest.h>

#include "net/service/LatestVersion.h"

namespace zefo {
namespace {

TEST(LatestVersionTest, ReadsTheFourFieldsAndTheOptionalDigest) {
  const struct {
    const char* text;
    bool given;
    const char* sha256;
  } cases[] = {
      {R"({"versionNumber":"1.2.0","downloadUrl":"http://x/s.exe","description":"新\n版","minSupportVersion":"1.0.0"})",
       false, ""},
      {R"({"versionNumber":"1.2.0","downloadUrl":"http://x/s.exe","description":"新\n版","minSupportVersion":"1.0.0",
          "sha256":"AbCd01"})",
       true, "AbCd01"},
      // There but no text, or blank: given all the same, so it is refused
      // later rather than left unchecked.
      {R"({"versionNumber":"1.2.0","downloadUrl":"http://x/s.exe","description":"新\n版","minSupportVersion":"1.0.0",
          "sha256":true})",
       true, ""},
      {R"({"versionNumber":"1.2.0","downloadUrl":"http://x/s.exe","description":"新\n版","minSupportVersion":"1.0.0",
          "sha256":null})",
       true, ""},
      {R"({"versionNumber":"1.2.0","downloadUrl":"http://x/s.exe","description":"新\n版","minSupportVersion":"1.0.0",
          "sha256":""})",
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TUpdateInfo info;
    ASSERT_EQ(ParseLatestVersion(QString::fromUtf8(c.text), info), TVersionReply::Ok);
    EXPECT_EQ(info.Version, QStringLiteral("1.2.0"));
    EXPECT_EQ(info.Url, QStringLiteral("http://x/s.exe"));
    EXPECT_EQ(info.Description, QStringLiteral("新\n版"));
    EXPECT_EQ(info.MinSupportVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(info.Sha256Given, c.given);
    EXPECT_EQ(info.Sha256, QLatin1String(c.sha256));
  }
}

TEST(LatestVersionTest, UnusableRepliesAreToldApart) {
  const struct {
    const char* text;
    TVersionReply result;
  } cases[] = {
      {"not json", TVersionReply::NotJson},
      {"[1,2]", TVersionReply::NotJson},
      {"", TVersionReply::NotJson},
      {R"({"versionNumber":"1.2.0","downloadUrl":"u","description":"d"})", TVersionReply::MissingField},
      {R"({"versionNumber":1.2,"downloadUrl":"u","description":"d","minSupportVersion":""})",
       TVersionReply::MissingField},
      // An empty minimum version is a field like any other.
      {R"({"versionNumber":"1.2.0","downloadUrl":"u","description":"d","minSupportVersion":""})",
       TVersionReply::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TUpdateInfo info;
    EXPECT_EQ(ParseLatestVersion(QString::fromUtf8(c.text), info), c.result);
  }
}

}  // namespace
}  // namespace zefo
