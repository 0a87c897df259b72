// The addresses of the service's pages.

#include <gtest/gtest.h>

#include "ScopeGuard.h"
#include "net/service/ServicePages.h"

namespace zefo {
namespace {

// ZEFO_FORUM_URL and ZEFO_SERVICE_URL are set for this test, so every address comes out as a fixed
// string. In each feedback case the whole forum post page is percent-encoded as the callback, so
// its own query cannot split the outer one. The id is encoded the same way: 'a&b=c#d' becomes
// a%26b%3Dc%23d, and an empty id leaves idStr empty.
TEST(ServicePagesTest, FeedbackAddressCarriesTheForumPostPageEncoded) {
  const test::ScopedEnv forum("ZEFO_FORUM_URL", "http://forum.test");
  const test::ScopedEnv service("ZEFO_SERVICE_URL", "http://svc.test");
  const struct {
    const char* third;
    const char* expected;
  } cases[] = {
      {"qq_1",
       "http://svc.test/connect/auto?idStr=qq_1&callback="
       "http%3A%2F%2Fforum.test%2Fpost.html%3Fmc%3Dthread%26fid%3D2"},
      {"",
       "http://svc.test/connect/"
       "auto?idStr=&callback=http%3A%2F%2Fforum.test%2Fpost.html%3Fmc%3Dthread%26fid%3D2"},
      {"a&b=c#d",
       "http://svc.test/connect/auto?idStr=a%26b%3Dc%23d&callback="
       "http%3A%2F%2Fforum.test%2Fpost.html%3Fmc%3Dthread%26fid%3D2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FeedbackPageUrl(QString::fromUtf8(c.third)), QString::fromUtf8(c.expected));
  // true gives the beginner page and false gives the client resource page, both under the service
  // address.
  EXPECT_EQ(LibraryPageUrl(true), QStringLiteral("http://svc.test/beginner/index"));
  EXPECT_EQ(LibraryPageUrl(false), QStringLiteral("http://svc.test/client/resource"));
}

}  // namespace
}  // namespace zefo
