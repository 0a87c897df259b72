// The page bridge with a real WebEngine view: pages of the service reach the
// client's callbacks as `window.external`, with every argument as text;
// pages of any other origin reach nothing.

#include <gtest/gtest.h>

#include <QUrl>
#include <optional>

#include "LogCapture.h"
#include "ServiceFixture.h"
#include "WaitFor.h"
#include "ui/common/ExternalCall.h"

namespace zefo {
namespace {

class ExternalCallTest : public test::ServiceTest {
 protected:
  void SetUp() override {
    test::ServiceTest::SetUp();
    view = std::make_unique<TExWebBrower>();
    view->resize(800, 600);
    view->OnNoFollow = [this](const QString& text) { calls << QStringLiteral("unfollow:") + text; };
    view->OnObtainUser = [this](const QString& text) { calls << QStringLiteral("obtainUser:") + text; };
    view->OnExternalClose = [this] { calls << QStringLiteral("close"); };
  }
  void TearDown() override {
    view.reset();
    test::ServiceTest::TearDown();
  }

  bool Load(const QString& url) {
    std::optional<bool> done;
    const auto c = QObject::connect(view.get(), &QWebEngineView::loadFinished, [&](bool ok) { done = ok; });
    view->load(QUrl(url));
    const bool finished = test::WaitFor([&] { return done.has_value(); }, 30000);
    QObject::disconnect(c);
    return finished && *done;
  }
  void Run(const QString& script) { view->page()->runJavaScript(script); }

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
  for (const auto& c : cases) {
    calls.clear();
    Run(QString::fromLatin1(c.script) + QStringLiteral("; window.external.unfollow('end')"));
    ASSERT_TRUE(test::WaitFor([&] { return calls.contains(QStringLiteral("unfollow:end")); }, 10000))
        << c.script;
    const QStringList expected = c.call
                                     ? QStringList{QString::fromUtf8(c.call), QStringLiteral("unfollow:end")}
                                     : QStringList{"unfollow:end"};
    EXPECT_EQ(calls, expected) << c.script;
  }
}

TEST_F(ExternalCallTest, ALoginPageHandsOverItsUserOnLoad) {
  ASSERT_TRUE(Load(Service()->HttpUrl() + QStringLiteral("/connect/qqConnect?auto=bound")));
  ASSERT_TRUE(test::WaitFor([&] { return !calls.isEmpty(); }, 10000));
  EXPECT_TRUE(calls.first().startsWith(QStringLiteral("obtainUser:{"))) << calls.first().toStdString();
}

TEST_F(ExternalCallTest, APageOfAnotherOriginReachesNothing) {
  // The same service under another host name is another origin.
  QString url = Service()->HttpUrl() + QStringLiteral("/connect/qqConnect?auto=bound");
  url.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  test::LogCapture log;
  ASSERT_TRUE(Load(url));
  Run(QStringLiteral("window.external.unfollow(1); window.external.externalClose()"));
  // The login call on load and these two arrive, and are turned away.
  ASSERT_TRUE(
      test::WaitFor([&] { return log.Count(QStringLiteral("may not call the client")) >= 3; }, 10000));
  EXPECT_TRUE(calls.isEmpty());
}

TEST(ContextMenuTest, OnlyOnASelectionOrAnEditableControl) {
  EXPECT_FALSE(TExWebBrower::OffersContextMenu(QString(), false));
  EXPECT_TRUE(TExWebBrower::OffersContextMenu(QStringLiteral("选中的字"), false));
  EXPECT_TRUE(TExWebBrower::OffersContextMenu(QString(), true));
}

}  // namespace
}  // namespace zefo
