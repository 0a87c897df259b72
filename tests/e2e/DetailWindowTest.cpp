// The detail window on a real X server (Xvfb): it is made once. Opening a
// show and playing an episode maps one window, which stays the same window
// (the web view coming with the play does not have it destroyed and made
// again), as the X server itself reports.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "ClientFixture.h"

using namespace zefo;
using test::TClientProbe;

namespace {

// The top-level windows the X server maps and destroys from its making on.
class TTopLevelWatch {
 public:
  explicit TTopLevelWatch(const QString& display)
      : FConn(xcb_connect(display.toLatin1().constData(), nullptr)) {
    if (Ok()) {
      FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data->root;
      const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
      xcb_change_window_attributes(FConn, FRoot, XCB_CW_EVENT_MASK, &mask);
      Sync();
    }
  }
  ~TTopLevelWatch() {
    if (FConn) xcb_disconnect(FConn);
  }
  bool Ok() const { return FConn && !xcb_connection_has_error(FConn); }

  // Reads what the X server reported so far.
  void Read() {
    Sync();
    while (xcb_generic_event_t* e = xcb_poll_for_event(FConn)) {
      switch (e->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
          const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
          // Tool tips and pop-ups are not windows of their own in this sense.
          if (!m->override_redirect) mapped.insert(m->window);
          break;
        }
        case XCB_DESTROY_NOTIFY:
          destroyed.insert(reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window);
          break;
      }
      free(e);
    }
  }
  // Windows mapped since the watch began and destroyed since.
  int MappedAndDestroyed() const {
    int n = 0;
    for (xcb_window_t w : mapped) n += int(destroyed.count(w));
    return n;
  }

  std::set<xcb_window_t> mapped, destroyed;

 private:
  void Sync() { free(xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr)); }

  xcb_connection_t* FConn;
  xcb_window_t FRoot = 0;
};

// The engine with its GPU off draws its pages in software (the view is then
// painted like any widget), with it on through OpenGL (the window is an
// OpenGL one from the start); in the web host (the default on X11) or in
// the client.
struct TEngine {
  const char* name;
  const char* flags;
  const char* views;
};

class DetailWindowTest : public test::ClientOnDesktopTest, public ::testing::WithParamInterface<TEngine> {};

TEST_P(DetailWindowTest, IsMadeOnceFromItsOpeningThroughItsFirstPlay) {
  QProcessEnvironment engine;
  engine.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString::fromLatin1(GetParam().flags));
  engine.insert(QStringLiteral("ZEFO_WEB_VIEWS"), QString::fromLatin1(GetParam().views));
  StartClient(engine);
  QJsonObject state;
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) {
    state = s;
    return FollowIds(s).contains(QStringLiteral("10012"));  // 红楼梦, in the starter list
  })) << QJsonDocument(state).toJson().toStdString();

  TTopLevelWatch watch(desktop.Display());
  ASSERT_TRUE(watch.Ok());
  ASSERT_TRUE(Click(QStringLiteral("MainForm/LabelName~红楼梦")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("DetailForm2")); }));
  ASSERT_TRUE(Click(QStringLiteral("DetailForm2/EpLabel=1")));
  ASSERT_FALSE(WaitWhere(QStringLiteral("DetailForm2/PlayView")).isEmpty()) << "the play panel shows no view";
  // The view goes to the episode's page on its site.
  ASSERT_TRUE(WaitFor([] {
    return TClientProbe::Ask(QStringLiteral("test-prop DetailForm2/LabelURL text"), 5000)
        .value_or(QString())
        .contains(QLatin1String("/video/"));
  }));
  // Qt remade the window as the view's page came up (20-70 ms later): a
  // while for that to show.
  WaitFor(
      [&] {
        watch.Read();
        return watch.MappedAndDestroyed() > 0;
      },
      3000);
  Shot(QStringLiteral("playing"));
  EXPECT_EQ(watch.mapped.size(), 1u) << "windows mapped from the opening through the play";
  EXPECT_EQ(watch.MappedAndDestroyed(), 0) << "a window was destroyed and made again";

  ASSERT_TRUE(Click(QStringLiteral("DetailForm2/ButtonClose")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !HasWindow(s, QStringLiteral("DetailForm2")); }));
}

INSTANTIATE_TEST_SUITE_P(
    Engines, DetailWindowTest,
    ::testing::Values(TEngine{"Software", "--no-sandbox --disable-gpu", "host"},
                      TEngine{"OpenGL", "--no-sandbox", "host"},
                      TEngine{"SoftwareInTheClient", "--no-sandbox --disable-gpu", "client"},
                      TEngine{"OpenGLInTheClient", "--no-sandbox", "client"}),
    [](const ::testing::TestParamInfo<TEngine>& info) { return std::string(info.param.name); });

}  // namespace
