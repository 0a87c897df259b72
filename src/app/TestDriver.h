#pragma once
// The test client only (zefo-test-client, built with the tests; the zefo
// executable never carries these): requests on the instance channels that
// let an end-to-end test see what the user sees and find where to click.
// Input itself comes from outside, through the X server, like a user's.
//
//   test-state            JSON of the panel: page, follow list (in display
//                         order, with unread counts), tray sign, login, and
//                         the visible windows with their geometry
//   test-where SELECTOR   JSON {x,y,w,h} on the screen of the first visible
//                         widget SELECTOR names, "{}" when there is none
//   test-prop SELECTOR P  the widget's property P as text ("" when none)
//   test-shot FILE        the screen as a PNG; "ok" or the error
//
// The uninstall survey answers these too (test-state without the panel's
// fields), and presses its buttons:
//
//   test-continue         "继续卸载"
//   test-cancel           "取消"
//
// SELECTOR is "[Window/]Step[>Step...]", each step inside the one before, in
// the top-level window of that object name when given; a step is an object
// name, optionally with "~text" (the widget or a child shows the text) or
// "=text" (its own text is exactly that). A menu's entry is its menu's name
// and "~" the entry's text.

#include <QString>
#include <optional>

#include "app/StartupSequence.h"

namespace zefo {

class TMainForm;
class TUserInfo;

// The answer to a test request; nothing when message is none.
std::optional<QString> AnswerTestRequest(const QString& message, TMainForm* form, TUserInfo& user);

// The requests above on both channels.
TTestHooks TestHooks();

}  // namespace zefo
