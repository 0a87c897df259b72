// The notifier against a stand-in notification service on a private session
// bus: what a notice carries, the service's signals, and what happens when
// no service answers.

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>
#include <memory>

#include "NotificationStandIn.h"
#include "SessionBus.h"
#include "WaitFor.h"
#include "platform/DesktopNotifier.h"

using namespace zefo;
using zefo::test::TNotificationStandIn;
using zefo::test::TSessionBus;
using zefo::test::WaitFor;

namespace {

// Each test gets its own notifier on a connection named "client" to a private session bus. If
// dbus-daemon does not start, the bus address is empty and the test is skipped rather than failed.
class DesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus.Address().isEmpty()) GTEST_SKIP() << "no private session bus (dbus-daemon did not start)";
    notifier = std::make_unique<TDesktopNotifier>(bus.Connect(QStringLiteral("client")));
  }
  // The notifier is dropped here, while the private bus is still up.
  void TearDown() override { notifier.reset(); }

  // Each call registers a service under a new name (service1, service2, ...) through the counter.
  // By default it offers actions and body markup; with body markup the notifier escapes the body
  // text.
  std::unique_ptr<TNotificationStandIn> StartService(QStringList capabilities = {
                                                         QStringLiteral("actions"),
                                                         QStringLiteral("body-markup")}) {
    auto service = std::make_unique<TNotificationStandIn>(
        bus.Address(), QStringLiteral("service%1").arg(++services), std::move(capabilities));
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value. A service that failed to start is still returned, and the test's later
    // waits fail instead.
    EXPECT_TRUE(service->Serving());
    return service;
  }
  // Shows the notice; the number of fallbacks run for it so far is counted
  // in `fallbacks`.
  void Show(const QString& key, const QString& summary, const QString& body) {
    // The fallback records the key it was made for, so tests can check which notices fell back and
    // in what order.
    notifier->Show({key, summary, body}, [this, key] { fellBack << key; });
  }

  // Its address is empty when the daemon did not start, which SetUp checks before anything else.
  TSessionBus bus;
  int services = 0;
  std::unique_ptr<TDesktopNotifier> notifier;
  // Keys of the notices whose fallback ran, one entry per call, in call order.
  QStringList fellBack;
};

// Only '<', '>' and '&' become entities, and quotes pass unchanged. An '&' that already starts an
// entity is escaped again, so "&amp;" becomes "&amp;amp;". Empty text stays empty.
TEST(EscapeNoticeMarkupTest, WritesTheThreeMarkupCharactersAsEntities) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {{"更新至 12", "更新至 12"},
               {"<b>A&B</b>", "&lt;b&gt;A&amp;B&lt;/b&gt;"},
               {"&amp;", "&amp;amp;"},
               {"\"quoted\" 'single'", "\"quoted\" 'single'"},
               {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(EscapeNoticeMarkup(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped)) << c.text;
}

TEST_F(DesktopNotifierTest, ANoticeCarriesTheNameTheEscapedTextAndTheOpenAction) {
  auto service = StartService();
  Show(QStringLiteral("r1"), QStringLiteral("<i>琅琊榜</i> & Co"), QStringLiteral("更新至 <b>12</b> & 13"));
  // The key shows up in Shown() only once the service's reply with its id is back, so the recorded
  // call is read only after that.
  ASSERT_TRUE(WaitFor([&] { return notifier->Shown().contains(QStringLiteral("r1")); }));
  ASSERT_EQ(service->Calls.size(), 1);
  const test::TNotifyCall& call = service->Calls[0];
  EXPECT_EQ(call.appName, QStringLiteral("Zefo"));
  EXPECT_EQ(call.appIcon, QStringLiteral("zefo"));
  // replacesId 0 asks the service for a new notice, since r1 was not shown before.
  EXPECT_EQ(call.replacesId, 0u);
  // The summary is plain text by the interface's rules; the body may be read
  // as markup, so the service's text is escaped there.
  EXPECT_EQ(call.summary, QStringLiteral("<i>琅琊榜</i> & Co"));
  EXPECT_EQ(call.body, QStringLiteral("更新至 &lt;b&gt;12&lt;/b&gt; &amp; 13"));
  // The "default" action with its label is what later comes back as Activated when the notice is
  // clicked.
  EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("打开")}));
  EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("zefo"));
  // An expire timeout of -1 leaves the expiry to the service.
  EXPECT_EQ(call.expireTimeout, -1);
  EXPECT_TRUE(fellBack.isEmpty());
  EXPECT_TRUE(notifier->Available());
}

// This service lacks "body-markup", so the body is sent unescaped and shown as plain text there.
TEST_F(DesktopNotifierTest, AServiceWithoutBodyMarkupGetsTheTextAsItIs) {
  auto service = StartService({QStringLiteral("actions"), QStringLiteral("body")});
  Show(QStringLiteral("r1"), QStringLiteral("A&B"), QStringLiteral("<b>12</b> & 13"));
  ASSERT_TRUE(WaitFor([&] { return !service->Calls.isEmpty(); }));
  EXPECT_EQ(service->Calls[0].body, QStringLiteral("<b>12</b> & 13"));
}

// Activated fires only for the "default" action on an id the notifier itself received. The call on
// r2 + 100 and the "other" action on r2 must pass without a signal.
TEST_F(DesktopNotifierTest, TheOpenActionOfOurNoticeIsReportedWithItsKey) {
  auto service = StartService();
  QSignalSpy activated(notifier.get(), &TDesktopNotifier::Activated);
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 12"));
  Show(QStringLiteral("r2"), QStringLiteral("锦绣谣"), QStringLiteral("更新至 3"));
  ASSERT_TRUE(WaitFor([&] { return notifier->Shown().size() == 2; }));
  const uint r2 = service->Calls[1].id;
  // Another client's notice and another action are none of ours.
  service->InvokeAction(r2 + 100, QStringLiteral("default"));
  service->InvokeAction(r2, QStringLiteral("other"));
  service->InvokeAction(r2, QStringLiteral("default"));
  ASSERT_TRUE(WaitFor([&] { return activated.size() >= 1; }));
  // Pumping for 100 ms gives any stray signal time to arrive, so the exact count of 1 below means
  // something.
  test::PumpFor(100);
  ASSERT_EQ(activated.size(), 1);
  EXPECT_EQ(activated[0][0].toString(), QStringLiteral("r2"));
}

TEST_F(DesktopNotifierTest, AClosedNoticeIsForgottenAndAShownOneIsReplaced) {
  auto service = StartService();
  QSignalSpy activated(notifier.get(), &TDesktopNotifier::Activated);
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 12"));
  ASSERT_TRUE(WaitFor([&] { return notifier->Shown().contains(QStringLiteral("r1")); }));
  const uint first = service->Calls[0].id;
  // Still shown: the next update of the show replaces it.
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 13"));
  ASSERT_TRUE(WaitFor([&] { return service->Calls.size() == 2; }));
  // The second Notify for the still-shown r1 carries the first id as replacesId, so the service
  // swaps the notice in place instead of stacking another.
  EXPECT_EQ(service->Calls[1].replacesId, first);

  // Once the user closes it, the notifier forgets the id. The action on it then gives no
  // Activated, and the next notice for r1 starts anew with replacesId 0.
  service->CloseByUser(first);
  ASSERT_TRUE(WaitFor([&] { return notifier->Shown().isEmpty(); }));
  service->InvokeAction(first, QStringLiteral("default"));
  test::PumpFor(100);
  EXPECT_EQ(activated.size(), 0) << "an action of a closed notice";
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 14"));
  ASSERT_TRUE(WaitFor([&] { return service->Calls.size() == 3; }));
  EXPECT_EQ(service->Calls[2].replacesId, 0u);
  // Three Notify calls were made but the capabilities were asked for only once, so the notifier
  // keeps the first answer.
  EXPECT_EQ(service->CapabilityQuestions, 1) << "asked once";
}

TEST_F(DesktopNotifierTest, CloseAllTakesTheShownNoticesAway) {
  auto service = StartService();
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 12"));
  Show(QStringLiteral("r2"), QStringLiteral("锦绣谣"), QStringLiteral("更新至 3"));
  ASSERT_TRUE(WaitFor([&] { return notifier->Shown().size() == 2; }));
  // CloseAll empties Shown at once, without waiting for the service. The two close requests arrive
  // later in either order, hence the comparison as sets.
  notifier->CloseAll();
  EXPECT_TRUE(notifier->Shown().isEmpty());
  ASSERT_TRUE(WaitFor([&] { return service->ClosedByClient.size() == 2; }));
  EXPECT_EQ(QSet<uint>(service->ClosedByClient.begin(), service->ClosedByClient.end()),
            (QSet<uint>{service->Calls[0].id, service->Calls[1].id}));
}

// Nobody owns the name: every notice falls back, the loss is told once, and
// later notices fall back without asking the bus, until a service takes the
// name.
TEST_F(DesktopNotifierTest, WithoutAServiceNoticesFallBackAndTheLossIsToldOnce) {
  QSignalSpy lost(notifier.get(), &TDesktopNotifier::ServiceLost);
  QSignalSpy found(notifier.get(), &TDesktopNotifier::ServiceFound);
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 12"));
  Show(QStringLiteral("r2"), QStringLiteral("锦绣谣"), QStringLiteral("更新至 3"));
  ASSERT_TRUE(WaitFor([&] { return fellBack.size() == 2; }));
  EXPECT_EQ(fellBack, (QStringList{QStringLiteral("r1"), QStringLiteral("r2")}));
  EXPECT_FALSE(notifier->Available());
  Show(QStringLiteral("r3"), QStringLiteral("锦绣赋"), QStringLiteral("更新至 5"));
  // r3 fell back inside Show itself, because the notifier already knows no service owns the name.
  EXPECT_EQ(fellBack.size(), 3) << "fell back at once, without a round trip";
  EXPECT_EQ(lost.size(), 1);
  // The loss message names the notification service's bus name.
  EXPECT_TRUE(lost[0][0].toString().contains(QStringLiteral("org.freedesktop.Notifications")))
      << lost[0][0].toString().toStdString();

  // Once a service takes the name, Available turns true again without a further Show. r4 then
  // reaches the service, ServiceFound is emitted once, and no new fallback or loss is counted.
  auto service = StartService();
  ASSERT_TRUE(WaitFor([&] { return notifier->Available(); }));
  Show(QStringLiteral("r4"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 13"));
  ASSERT_TRUE(WaitFor([&] { return service->Calls.size() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return found.size() == 1; }));
  EXPECT_EQ(fellBack.size(), 3);
  EXPECT_EQ(lost.size(), 1);
}

// A service the bus starts on demand appears only when asked: the retry
// asks again, and a loss that lasts is still told once.
TEST_F(DesktopNotifierTest, TheBusIsAskedAgainOnceTheRetryDelayHasPassed) {
  QSignalSpy lost(notifier.get(), &TDesktopNotifier::ServiceLost);
  // SetRetryMs(50) shortens the wait after which the notifier asks the bus again. After that wait
  // Available turns true with no service present, which only means the next Show asks again. r2
  // then falls back, and no second ServiceLost is emitted.
  notifier->SetRetryMs(50);
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 12"));
  ASSERT_TRUE(WaitFor([&] { return !notifier->Available(); }));
  ASSERT_TRUE(WaitFor([&] { return notifier->Available(); }, 5000));
  Show(QStringLiteral("r2"), QStringLiteral("锦绣谣"), QStringLiteral("更新至 3"));
  ASSERT_TRUE(WaitFor([&] { return fellBack.size() == 2; }));
  EXPECT_EQ(lost.size(), 1);
}

TEST_F(DesktopNotifierTest, AServiceThatDoesNotAnswerInTimeCountsAsAbsent) {
  auto service = StartService();
  // A silent service never replies. With a 200 ms reply timeout the Notify call gives up, the
  // notice falls back, and the service is counted as lost.
  service->Silent = true;
  notifier->SetReplyTimeoutMs(200);
  QSignalSpy lost(notifier.get(), &TDesktopNotifier::ServiceLost);
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 12"));
  ASSERT_TRUE(WaitFor([&] { return fellBack.size() == 1; }, 5000));
  EXPECT_EQ(lost.size(), 1);
  EXPECT_FALSE(notifier->Available());
}

TEST_F(DesktopNotifierTest, AServiceThatLeavesTakesItsNoticesAlong) {
  auto service = StartService();
  Show(QStringLiteral("r1"), QStringLiteral("琅琊榜"), QStringLiteral("更新至 12"));
  ASSERT_TRUE(WaitFor([&] { return notifier->Shown().size() == 1; }));
  // When the service leaves the bus, the notifier clears its shown notices, whose ids belonged to
  // that service.
  service->Leave();
  ASSERT_TRUE(WaitFor([&] { return notifier->Shown().isEmpty(); }));
  // The next one finds no service and falls back.
  Show(QStringLiteral("r2"), QStringLiteral("锦绣谣"), QStringLiteral("更新至 3"));
  ASSERT_TRUE(WaitFor([&] { return fellBack == QStringList{QStringLiteral("r2")}; }));
}

TEST(DesktopNotifierNoBusTest, WithoutASessionBusEveryNoticeFallsBackAtOnce) {
  // A QDBusConnection looked up by an unknown name is not connected. Each Show therefore runs its
  // fallback before returning, and the loss is still reported once for both notices.
  TDesktopNotifier notifier{QDBusConnection(QStringLiteral("no such connection"))};
  QSignalSpy lost(&notifier, &TDesktopNotifier::ServiceLost);
  int fallbacks = 0;
  notifier.Show({QStringLiteral("r1"), QStringLiteral("琅琊榜"), QString()}, [&] { ++fallbacks; });
  notifier.Show({QStringLiteral("r2"), QStringLiteral("锦绣谣"), QString()}, [&] { ++fallbacks; });
  EXPECT_EQ(fallbacks, 2);
  EXPECT_EQ(lost.size(), 1);
}

}  // namespace
