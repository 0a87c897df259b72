#pragma once
// The display as the benchmarks that time frames see it: top-level windows,
// the X server's damage reports on them, and input through XTEST. A frame
// counts once the X server has it (its damage), not when the client thinks
// it painted. The probe's connection also holds the display, so the X server
// never resets between runs.

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/InstanceChannel.h"
#include "shell/Defines.h"

namespace zefo::bench {

// What one trigger (a click, a push, a key, a start) looked like on the X
// server.
struct TSeen {
  double firstPaintMs = -1;  // the first counted change once painted
  double completeMs = -1;    // the last change before the picture stood still
  int mapped = 0;            // windows made (or first mapped) after the trigger and mapped
  int destroyed = 0;         // of those, destroyed again
  int changes = 0;           // damage reports counted
  xcb_window_t window = 0;   // the last one mapped
  QRect area;                // what the counted reports covered, in root coordinates
};

// What a watch looks at.
struct TWatchOptions {
  // The picture counts as complete once nothing changed for this long.
  int quietMs = 600;
  // Windows that bypass the window manager (notices, menus) count as well.
  bool overrideRedirect = false;
  // Reports no wider than this are not counted: a text cursor's blink.
  int ignoreWidth = 0;
  // A window made before the trigger that counts as made after it.
  xcb_window_t made = XCB_WINDOW_NONE;
};

class TProbe {
 public:
  bool Open(const QString& display) {
    FConn = xcb_connect(display.toLatin1().constData(), nullptr);
    if (!FConn || xcb_connection_has_error(FConn)) return false;
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data->root;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(FConn, &xcb_damage_id);
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(FConn, &xcb_test_id);
    if (!damage || !damage->present || !xtest || !xtest->present) return false;
    FDamageEvent = damage->first_event;
    free(xcb_damage_query_version_reply(FConn, xcb_damage_query_version(FConn, 1, 1), nullptr));
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConn, FRoot, XCB_CW_EVENT_MASK, &mask);
    FProtocols = Atom("WM_PROTOCOLS");
    FDelete = Atom("WM_DELETE_WINDOW");
    xcb_flush(FConn);
    return true;
  }
  ~TProbe() {
    if (FConn) xcb_disconnect(FConn);
  }

  void MovePointer(QPoint at) {
    xcb_test_fake_input(FConn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, FRoot, int16_t(at.x()),
                        int16_t(at.y()), 0);
    xcb_flush(FConn);
  }
  // Forgets what happened so far: the next Watch sees only what follows.
  void Drain() {
    Sync();
    while (xcb_generic_event_t* e = xcb_poll_for_event(FConn)) free(e);
  }
  void Click() {
    xcb_test_fake_input(FConn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, FRoot, 0, 0, 0);
    xcb_test_fake_input(FConn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, FRoot, 0, 0, 0);
    xcb_flush(FConn);
  }
  // The key that types this keysym (0 when the keyboard has none).
  xcb_keycode_t KeyCode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(FConn);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        FConn, xcb_get_keyboard_mapping(FConn, setup->min_keycode, uint8_t(count)), nullptr);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t found = 0;
    for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
      if (syms[i] == keysym) found = xcb_keycode_t(setup->min_keycode + i / map->keysyms_per_keycode);
    free(map);
    return found;
  }
  // A press and release of the key.
  void Key(xcb_keycode_t code) {
    xcb_test_fake_input(FConn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, FRoot, 0, 0, 0);
    xcb_test_fake_input(FConn, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, FRoot, 0, 0, 0);
    xcb_flush(FConn);
  }
  // Asks the window to close, as a window manager's close button does.
  void Close(xcb_window_t window) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = FProtocols;
    m.data.data32[0] = FDelete;
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(FConn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(FConn);
  }
  // Waits until the window is destroyed (true) or timeoutMs passed.
  bool WaitDestroyed(xcb_window_t window, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      xcb_generic_event_t* e = Next(50);
      if (!e) continue;
      const bool gone = (e->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
                        reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == window;
      free(e);
      if (gone) return true;
    }
    return false;
  }
  // Windows already on screen whose changes count too (the panel when a
  // push comes), until Untrack. A new damage object reports the whole
  // window once: Drain after this forgets that.
  void Track(const std::vector<xcb_window_t>& windows) {
    for (xcb_window_t w : windows) {
      const xcb_damage_damage_t d = xcb_generate_id(FConn);
      xcb_damage_create(FConn, d, w, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
      FTracked.push_back({w, d});
    }
    xcb_flush(FConn);
  }
  void Untrack() {
    for (const auto& [window, damage] : FTracked) xcb_damage_destroy(FConn, damage);
    FTracked.clear();
    xcb_flush(FConn);
  }
  // The top-level windows mapped now.
  std::vector<xcb_window_t> Mapped() {
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(FConn, xcb_query_tree(FConn, FRoot), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(FConn, xcb_get_window_attributes(FConn, children[i]), nullptr);
      if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
        out.push_back(children[i]);
      free(a);
    }
    free(tree);
    return out;
  }

  // From `clock`'s start (the trigger): the watched windows (those made
  // since, and those tracked) until one of them changed, or a new one is
  // mapped and painted, and nothing changed for how.quietMs (or timeoutMs).
  TSeen Watch(const QElapsedTimer& clock, int timeoutMs, const TWatchOptions& how = {}) {
    TSeen seen;
    std::set<xcb_window_t> made, watched;
    std::vector<xcb_damage_damage_t> damages;
    const auto watch = [&](xcb_window_t w) {
      if (!watched.insert(w).second) return;
      const xcb_damage_damage_t d = xcb_generate_id(FConn);
      xcb_damage_create(FConn, d, w, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
      damages.push_back(d);
      xcb_flush(FConn);
    };
    for (const auto& tracked : FTracked) watched.insert(tracked.first);
    if (how.made != XCB_WINDOW_NONE && made.insert(how.made).second) watch(how.made);
    double last = -1;
    bool painted = false;
    while (clock.elapsed() < timeoutMs) {
      if (painted && clock.nsecsElapsed() / 1e6 - last >= how.quietMs) break;
      xcb_generic_event_t* e = Next(20);
      if (!e) continue;
      const double now = clock.nsecsElapsed() / 1e6;
      const uint8_t type = e->response_type & 0x7f;
      if (FTrace) std::fprintf(stderr, "      %8.1f ms event %d\n", now, int(type));
      if (type == XCB_CREATE_NOTIFY) {
        const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
        if (c->parent == FRoot && (how.overrideRedirect || !c->override_redirect) &&
            made.insert(c->window).second)
          watch(c->window);
      } else if (type == XCB_MAP_NOTIFY) {
        const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
        // A window made before and mapped now (a notice made ahead) counts
        // as a new one.
        if (m->event == FRoot && !watched.count(m->window) &&
            (how.overrideRedirect || !m->override_redirect) && made.insert(m->window).second)
          watch(m->window);
        if (made.count(m->window)) {
          ++seen.mapped;
          seen.window = m->window;
          last = now;
        }
      } else if (type == XCB_DESTROY_NOTIFY) {
        if (made.count(reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window)) ++seen.destroyed;
      } else if (type == FDamageEvent + XCB_DAMAGE_NOTIFY) {
        const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
        const bool counted = watched.count(d->drawable) && d->area.width > how.ignoreWidth;
        if (FTrace)
          std::fprintf(stderr, "      %8.1f ms damage %x %d,%d %dx%d\n", now, unsigned(d->drawable),
                       d->geometry.x + d->area.x, d->geometry.y + d->area.y, d->area.width, d->area.height);
        if (counted) {
          last = now;
          ++seen.changes;
          seen.area |=
              QRect(d->geometry.x + d->area.x, d->geometry.y + d->area.y, d->area.width, d->area.height);
          painted = painted || !made.count(d->drawable) || seen.mapped > 0;
          if (painted && seen.firstPaintMs < 0) seen.firstPaintMs = now;
        }
      }
      free(e);
    }
    for (xcb_damage_damage_t d : damages) xcb_damage_destroy(FConn, d);
    xcb_flush(FConn);
    if (painted) seen.completeMs = last;
    return seen;
  }
  // The same with a quiet time of its own; `existing`, a window made
  // before, counts as one made after the trigger (a window made ahead and
  // mapped now counts so anyway).
  TSeen Watch(const QElapsedTimer& clock, int timeoutMs, int quietMs,
              xcb_window_t existing = XCB_WINDOW_NONE) {
    TWatchOptions how;
    how.quietMs = quietMs;
    how.made = existing;
    return Watch(clock, timeoutMs, how);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(FConn, xcb_intern_atom(FConn, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return atom;
  }
  void Sync() { free(xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr)); }
  xcb_generic_event_t* Next(int timeoutMs) {
    if (xcb_generic_event_t* e = xcb_poll_for_event(FConn)) return e;
    pollfd p{xcb_get_file_descriptor(FConn), POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return nullptr;
    return xcb_poll_for_event(FConn);
  }

  xcb_connection_t* FConn = nullptr;
  xcb_window_t FRoot = 0;
  uint8_t FDamageEvent = 0;
  xcb_atom_t FProtocols = 0, FDelete = 0;
  std::vector<std::pair<xcb_window_t, xcb_damage_damage_t>> FTracked;
  // ZEFO_BENCH_TRACE=1: every event seen while watching, with its time.
  const bool FTrace = qEnvironmentVariableIsSet("ZEFO_BENCH_TRACE");
};

// Where the client shows a widget (its test requests), in screen pixels.
inline std::optional<QRect> Where(const QString& selector, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    const std::optional<QString> answer =
        TInstanceChannel(kClientChannel).Send(QStringLiteral("test-where ") + selector, 2000);
    const QJsonObject o = answer ? QJsonDocument::fromJson(answer->toUtf8()).object() : QJsonObject();
    if (o.contains("w")) return QRect(o["x"].toInt(), o["y"].toInt(), o["w"].toInt(), o["h"].toInt());
    QThread::msleep(50);
  }
  return std::nullopt;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// "median ms (min-max)" of the figures.
inline void PrintFigure(const char* what, const std::vector<double>& ms, const char* goal = nullptr) {
  if (ms.empty()) return;
  std::printf("  %-26s %7.2f ms (%.2f-%.2f)%s%s\n", what, Median(ms), *std::min_element(ms.begin(), ms.end()),
              *std::max_element(ms.begin(), ms.end()), goal ? ", goal " : "", goal ? goal : "");
}

}  // namespace zefo::bench
