// The page bridge with a real WebEngine view: pages of the service reach the
// client's callbacks as `window.external`, with every argument as text;
// pages of any other origin reach nothing. Headers for the service go to
// its origin only.

#include <gtest/gtest.h>

#include <QUrl>
#include <algorithm>
#include <optional>

#include "LogCapture.h"
#include "ServiceFixture.h"
#include "WaitFor.h"
#include "ui/common/ExternalCall.h"

namespace zefo {
namespace {

// Fixture around a real web view whose three callbacks each append "name:argument" to `calls`, so
// a test compares what reached the client as plain strings.
class ExternalCallTest : public test::ServiceTest {
 protected:
  // The base fixture is set up first so Service() is running before any load; a call made with no
  // argument records nothing after the colon, as in "unfollow:".
  void SetUp() override {
    test::ServiceTest::SetUp();
    view = std::make_unique<TExWebBrower>();
    view->resize(800, 600);
    view->OnNoFollow = [this](const QString& text) { calls << QStringLiteral("unfollow:") + text; };
    view->OnObtainUser = [this](const QString& text) { calls << QStringLiteral("obtainUser:") + text; };
    view->OnExternalClose = [this] { calls << QStringLiteral("close"); };
  }
  // The view is destroyed before the base fixture's teardown, the reverse of SetUp's order.
  void TearDown() override {
    view.reset();
    test::ServiceTest::TearDown();
  }

  // Waits up to 30 s for loadFinished and returns true only if it came and reported success; the
  // connection is dropped before returning because the lambda holds the local `done` by reference.
  bool Load(const QString& url) {
    std::optional<bool> done;
    const auto c = QObject::connect(view.get(), &QWebEngineView::loadFinished, [&](bool ok) { done = ok; });
    view->load(QUrl(url));
    const bool finished = test::WaitFor([&] { return done.has_value(); }, 30000);
    QObject::disconnect(c);
    return finished && *done;
  }
  // runJavaScript returns without waiting for the script, so each test follows it with a WaitFor
  // on some effect it can see.
  void Run(const QString& script) { view->page()->runJavaScript(script); }
  // The same service under another host name: another origin.
  static QString OtherOrigin() {
    return Service()->HttpUrl().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  }
  // Header names compare without case, and presence alone counts, whatever the value.
  static bool HasHeader(const test::TRecordedRequest& r, const char* name) {
    return std::any_of(r.headers.cbegin(), r.headers.cend(), [name](const auto& h) {
      return h.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    });
  }

  std::unique_ptr<TExWebBrower> view;
  QStringList calls;
};

TEST_F(ExternalCallTest, ArgumentsReachTheCallbacksAsText) {
  ASSERT_TRUE(Load(Service()->HttpUrl() + QStringLiteral("/forum/post.html")));
  struct {
    const char* script;
    const char* call;
  } const cases[] = {
      {"window.external.unfollow(12345)", "unfollow:12345"},
      {"window.external.unfollow('10001')", "unfollow:10001"},
      {"window.external.unfollow(1.5)", "unfollow:1.5"},
      {"window.external.unfollow(true)", "unfollow:true"},
      {"window.external.unfollow()", "unfollow:"},
      {"window.external.unfollow(null)", "unfollow:"},
      {"window.external.unfollow({a: 1})", "unfollow:{\"a\":1}"},
      {"window.external.unfollow([1, 'x'])", "unfollow:[1,\"x\"]"},
      // Not set by this window: succeeds and does nothing.
      {"window.external.makeWish('x')", nullptr},
      {"window.external.externalClose()", "close"},
  };
  // Every case runs its script and then a marker call, unfollow('end'), on the same page.
  for (const auto& c : cases) {
    // Cleared per case so each comparison sees only that script's calls.
    calls.clear();
    // The marker gives a point to wait for: once "unfollow:end" is recorded, a call the case made
    // earlier in the same script has been recorded before it, so the equality check does not race.
    Run(QString::fromLatin1(c.script) + QStringLiteral("; window.external.unfollow('end')"));
    ASSERT_TRUE(test::WaitFor([&] { return calls.contains(QStringLiteral("unfollow:end")); }, 10000))
        << c.script;
    // A null `call` means the case expects no call of its own; for makeWish the list is just
    // ["unfollow:end"].
    const QStringList expected = c.call
                                     ? QStringList{QString::fromUtf8(c.call), QStringLiteral("unfollow:end")}
                                     : QStringList{"unfollow:end"};
    EXPECT_EQ(calls, expected) << c.script;
  }
}

TEST_F(ExternalCallTest, ALoginPageHandsOverItsUserOnLoad) {
  // With auto=bound the page calls obtainUser as it loads, handing a JSON object that arrives as
  // text beginning with "{".
  ASSERT_TRUE(Load(Service()->HttpUrl() + QStringLiteral("/connect/qqConnect?auto=bound")));
  ASSERT_TRUE(test::WaitFor([&] { return !calls.isEmpty(); }, 10000));
  EXPECT_TRUE(calls.first().startsWith(QStringLiteral("obtainUser:{"))) << calls.first().toStdString();
}

TEST_F(ExternalCallTest, APageOfAnotherOriginReachesNothingAndIsToldOncePerPage) {
  const QString url = OtherOrigin() + QStringLiteral("/connect/qqConnect?auto=bound");
  test::LogCapture log;
  ASSERT_TRUE(Load(url));
  // The login call on load, then a page calling in a loop: every call
  // arrives and is turned away, with one line in the log.
  Run(
      QStringLiteral("for (var i = 0; i < 300; ++i) window.external.unfollow(i);"
                     "window.external.externalClose()"));
  // 302 refused calls: the 300 of the loop, externalClose, and the login call the page makes on
  // load.
  ASSERT_TRUE(test::WaitFor([&] { return view->RefusedCalls() >= 302; }, 20000)) << view->RefusedCalls();
  EXPECT_TRUE(calls.isEmpty());
  // One log line stands for all 302 refusals of the page.
  EXPECT_EQ(log.Count(QStringLiteral("may not call the client")), 1);
  // The next page is another document: told once again.
  ASSERT_TRUE(Load(url));
  Run(QStringLiteral("window.external.unfollow(1); window.external.unfollow(2)"));
  ASSERT_TRUE(test::WaitFor([&] { return view->RefusedCalls() >= 3; }, 10000)) << view->RefusedCalls();
  // The count reaching 2 shows the notice is given once per loaded document, not once per view.
  EXPECT_EQ(log.Count(QStringLiteral("may not call the client")), 2);
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ExternalCallTest, ServiceHeadersGoWithEveryRequestToTheServiceAndNoOther) {
  // Until a header is set, none is sent.
  ASSERT_TRUE(Load(Service()->HttpUrl() + QStringLiteral("/forum")));
  // Exactly one request to /forum, so the check looks at that page load only.
  ASSERT_EQ(RequestsTo(QStringLiteral("/forum")).size(), 1);
  EXPECT_FALSE(HasHeader(RequestsTo(QStringLiteral("/forum")).first(), "username"));

  view->SetServiceHeader("username", "viewer");
  // Cleared after the header is set, so every request checked below was made with the header in
  // place.
  Service()->ClearRequests();
  ASSERT_TRUE(Load(Service()->HttpUrl() + QStringLiteral("/client/resource")));
  // A link the page follows itself, and the pictures it shows.
  Run(QStringLiteral("location.href = '/forum/thread-3362-1.html'"));
  ASSERT_TRUE(
      test::WaitFor([&] { return !RequestsTo(QStringLiteral("/forum/thread-3362-1.html")).isEmpty(); }));
  const QList<test::TRecordedRequest> own = Service()->Requests();
  for (const test::TRecordedRequest& r : own)
    EXPECT_EQ(r.Header(QStringLiteral("username")), QStringLiteral("viewer")) << r.path.toStdString();
  // The pictures under /poster/ must be among the requests, so the loop above also covered them.
  EXPECT_TRUE(std::any_of(own.cbegin(), own.cend(),
                          [](const test::TRecordedRequest& r) { return r.path.startsWith("/poster/"); }));

  // Another origin gets none: asked for directly, or sent on by the service.
  Service()->ClearRequests();
  ASSERT_TRUE(Load(OtherOrigin() + QStringLiteral("/forum")));
  ASSERT_EQ(RequestsTo(QStringLiteral("/forum")).size(), 1);
  EXPECT_FALSE(HasHeader(RequestsTo(QStringLiteral("/forum")).first(), "username"));
  const QString target = OtherOrigin() + QStringLiteral("/forum/post.html");
  // /client/go takes its target from the url parameter, percent-encoded so the target's own
  // slashes and query stay one value.
  view->load(QUrl(Service()->HttpUrl() + QStringLiteral("/client/go?url=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(target))));
  // Waits until the target was requested, the view shows it and loading has stopped, so no request
  // of this navigation is still to come.
  ASSERT_TRUE(test::WaitFor([&] {
    return !RequestsTo(QStringLiteral("/forum/post.html")).isEmpty() && view->url() == QUrl(target) &&
           !view->page()->isLoading();
  }));
  ASSERT_EQ(RequestsTo(QStringLiteral("/client/go")).size(), 1);
  // The hop through the service carries the header; the request it sends on to the other origin
  // does not.
  EXPECT_EQ(RequestsTo(QStringLiteral("/client/go")).first().Header(QStringLiteral("username")),
            QStringLiteral("viewer"));
  ASSERT_EQ(RequestsTo(QStringLiteral("/forum/post.html")).size(), 1);
  EXPECT_FALSE(HasHeader(RequestsTo(QStringLiteral("/forum/post.html")).first(), "username"));
  // Nor do they join a request that another origin sends on to the service.
  Service()->ClearRequests();
  const QString home = Service()->HttpUrl() + QStringLiteral("/forum/thread-3362-1.html");
  view->load(QUrl(OtherOrigin() + QStringLiteral("/client/go?url=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(home))));
  ASSERT_TRUE(test::WaitFor([&] {
    return !RequestsTo(QStringLiteral("/forum/thread-3362-1.html")).isEmpty() && view->url() == QUrl(home) &&
           !view->page()->isLoading();
  }));
  // Here the hop is on the other origin, so no request reaching the service, the final thread page
  // included, may carry the header.
  for (const test::TRecordedRequest& r : Service()->Requests())
    EXPECT_FALSE(HasHeader(r, "username")) << r.path.toStdString();
}

TEST(ContextMenuTest, OnlyOnASelectionOrAnEditableControl) {
  // Arguments are the selected text and whether the control is editable; a menu only when either
  // is present.
  EXPECT_FALSE(TExWebBrower::OffersContextMenu(QString(), false));
  EXPECT_TRUE(TExWebBrower::OffersContextMenu(QStringLiteral("选中的字"), false));
  EXPECT_TRUE(TExWebBrower::OffersContextMenu(QString(), true));
}

}  // namespace
}  // namespace zefo
