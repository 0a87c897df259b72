/*
 * Answers test requests arriving on the instance channels by reading the live widget tree. A
 * selector is split into steps (TStep), each matched among the visible descendants of the widget
 * the step before found, starting from each visible top-level window. Find also handles menu
 * entries, whose geometry comes from the menu rather than from a widget, and reports only widgets
 * whose window is exposed. State gathers the visible windows, the user and, for the client, the
 * panel's fields into compact JSON. TestHooks wires AnswerTestRequest into both channels, and the
 * survey also queues its two button presses.
 */
#include "app/TestDriver.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "session/Session.h"
#include "shell/UserInfo.h"
#include "ui/main/FollowListModel.h"
#include "ui/main/FollowListView.h"
#include "ui/main/FormMain.h"
#include "ui/main/MainTray.h"
#include "ui/maintenance/FormUninstall.h"

namespace zefo {
namespace {

QString Json(const QJsonObject& o) {
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Position is in screen coordinates (the widget's top-left mapped to global), size in the widget's
// own pixels: a widget at (10,5) in a window whose client area starts at (100,100) gives x 110, y
// 105.
QJsonObject Rect(const QWidget& w) {
  const QPoint at = w.mapToGlobal(QPoint(0, 0));
  return {{"x", at.x()}, {"y", at.y()}, {"w", w.width()}, {"h", w.height()}};
}

// What a widget shows as text: labels and line edits ("text"), the skinned
// controls ("Text").
QString ShownText(const QWidget& w) {
  // A widget with a "Text" property is judged by that alone, even if it also has "text".
  const QVariant skinned = w.property("Text");
  if (skinned.isValid()) return skinned.toString();
  return w.property("text").toString();
}

bool ShowsText(const QWidget& w, const QString& text) {
  // The widget itself is tried first, then every visible descendant at any depth; a hidden child's
  // text never counts.
  if (ShownText(w).contains(text)) return true;
  for (const QWidget* child : w.findChildren<QWidget*>())
    if (child->isVisible() && ShownText(*child).contains(text)) return true;
  return false;
}

// One step of a selector: "Name" ("*": any), "Name~text" (showing a text,
// itself or a child) or "Name=text" (its own text exactly).
struct TStep {
  QString name, text;
  bool exact = false;
  explicit TStep(const QString& step) {
    // Only the first '~' or '=' splits: "Label~a=b" has name "Label" and text "a=b", matched
    // loosely.
    const qsizetype at = step.indexOf(QRegularExpression(QStringLiteral("[~=]")));
    name = at < 0 ? step : step.left(at);
    if (at >= 0) {
      text = step.mid(at + 1);
      exact = step[at] == QLatin1Char('=');
    }
  }
  bool Matches(const QWidget& w) const {
    if (!w.isVisible()) return false;
    // A step without text matches any visible widget of its name.
    if (text.isEmpty()) return true;
    return exact ? ShownText(w) == text : ShowsText(w, text);
  }
};

QWidget* FindIn(QWidget* root, const TStep& step) {
  const bool any = step.name == QLatin1String("*");
  // "*" takes every descendant, otherwise those of that object name, recursively and in Qt's child
  // order, so the first visible match wins.
  QList<QWidget*> candidates = any ? root->findChildren<QWidget*>() : root->findChildren<QWidget*>(step.name);
  // The root can match its own name and is tried before its descendants; with "*" it is never a
  // candidate.
  if (!any && root->objectName() == step.name) candidates.prepend(root);
  for (QWidget* w : candidates)
    if (step.Matches(*w)) return w;
  return nullptr;
}

// Each step inside the one before, from root.
QWidget* FindWidget(QWidget* root, const QStringList& steps) {
  QWidget* found = root;
  for (const QString& step : steps) {
    found = FindIn(found, TStep(step));
    // A step that finds nothing makes the whole selector fail with null.
    if (!found) break;
  }
  return found;
}

// The first visible widget "[Window/]Step[>Step...]" names: inside the
// top-level window of that object name (any when left out), each step found
// inside the one before.
QWidget* FindWidget(const QString& selector) {
  const qsizetype slash = selector.indexOf(QLatin1Char('/'));
  const QString window = slash < 0 ? QString() : selector.left(slash);
  // Without a slash, slash is -1 and mid(0) keeps everything: "Main/List>Row~Foo" gives window
  // "Main" and steps "List", "Row~Foo".
  const QStringList steps = selector.mid(slash + 1).split(QLatin1Char('>'));
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // With a window name, only top-levels of that object name are searched; the first one yielding
    // a match wins.
    if (!top->isVisible() || (!window.isEmpty() && top->objectName() != window)) continue;
    if (QWidget* found = FindWidget(top, steps)) return found;
  }
  return nullptr;
}

// Whether the X server shows w's window: Qt calls a window visible as soon
// as it asked for it to be mapped, and a click sent before the window
// manager mapped it goes to whatever is below.
bool Exposed(const QWidget& w) {
  const QWindow* window = w.window()->windowHandle();
  return window && window->isExposed();
}

// Where a selector's widget is, once shown; a menu's entry is
// "MenuName~entry text".
std::optional<QJsonObject> Find(const QString& selector) {
  // The whole selector is parsed as one step, so "Tray~Quit" names menu "Tray" and entry "Quit";
  // the entry text is compared exactly whether written with '~' or '='.
  const TStep entry(selector);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(top);
    if (!menu || !menu->isVisible() || !Exposed(*menu) || menu->objectName() != entry.name ||
        entry.text.isEmpty())
      continue;
    for (QAction* a : menu->actions()) {
      if (a->text() != entry.text) continue;
      const QRect r = menu->actionGeometry(a);
      const QPoint at = menu->mapToGlobal(r.topLeft());
      return QJsonObject{{"x", at.x()}, {"y", at.y()}, {"w", r.width()}, {"h", r.height()}};
    }
  }
  // A widget Qt calls visible but whose window is not yet exposed is reported as not found.
  if (const QWidget* w = FindWidget(selector); w && Exposed(*w)) return Rect(*w);
  return std::nullopt;
}

// form is null for the survey, which then leaves out page, logged, traySign, unread and follow.
QString State(TMainForm* form, TUserInfo& user) {
  QJsonObject state;
  QJsonArray windows;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    QJsonObject w = Rect(*top);
    w.insert("name", top->objectName());
    w.insert("title", top->windowTitle());
    windows.append(w);
  }
  state.insert("windows", windows);
  state.insert("userId", user.ID());
  state.insert("login", user.GetLoginName());
  if (form) {
    state.insert("page", form->ActivePage());
    state.insert("logged", form->Session().Logged());
    state.insert("traySign", form->Tray().IconIndex());
    state.insert("unread", form->Session().UnreadCount());
    QJsonArray follow;
    const TFollowListModel& model = form->FollowList().Model();
    // Rows go out in the model's order; a row without info gives an empty name and 0 unread.
    for (int i = 0; i < model.Count(); ++i) {
      const TFollowRow& row = model.Row(i);
      follow.append(QJsonObject{{"id", row.id},
                                {"name", row.info ? row.info->GetResName() : QString()},
                                {"unread", row.info ? row.info->GetUpdateCount() : 0}});
    }
    state.insert("follow", follow);
  }
  return Json(state);
}

}  // namespace

std::optional<QString> AnswerTestRequest(const QString& message, TMainForm* form, TUserInfo& user) {
  if (message == QLatin1String("test-state")) return State(form, user);
  // 11 is the length of "test-where ", so the selector is everything after it.
  if (message.startsWith(QLatin1String("test-where "))) {
    const std::optional<QJsonObject> rect = Find(message.mid(11));
    return rect ? Json(*rect) : QStringLiteral("{}");
  }
  if (message.startsWith(QLatin1String("test-prop "))) {
    const QString rest = message.mid(10);
    // The last blank separates the property name, so the selector may contain blanks: "Title~Hello
    // world text" asks for "text" of "Title~Hello world". Without a blank the answer is empty.
    const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '));
    const QWidget* w = blank < 0 ? nullptr : FindWidget(rest.left(blank));
    return w ? w->property(rest.mid(blank + 1).toLatin1().constData()).toString() : QString();
  }
  if (message.startsWith(QLatin1String("test-shot "))) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QStringLiteral("no screen");
    // Window 0 grabs the whole primary screen; the file path is the rest of the message after
    // "test-shot ".
    return screen->grabWindow(0).save(message.mid(10), "PNG") ? QStringLiteral("ok")
                                                              : QStringLiteral("not saved");
  }
  // nullopt lets the channel handler fall back to its own requests.
  return std::nullopt;
}

TTestHooks TestHooks() {
  TTestHooks hooks;
  hooks.client = [](const QString& message, TMainForm& form, TUserInfo& user) {
    return AnswerTestRequest(message, &form, user);
  };
  hooks.survey = [](const QString& message, TUninstallForm& survey,
                    TUserInfo& user) -> std::optional<QString> {
    // Queued: "继续卸载" waits for running clients to end.
    if (message == QLatin1String("test-continue")) {
      // The empty answer goes out first; the slot runs later from the event loop, not inside this
      // handler.
      QMetaObject::invokeMethod(&survey, &TUninstallForm::ContinueUninstall, Qt::QueuedConnection);
      return QString();
    }
    if (message == QLatin1String("test-cancel")) {
      QMetaObject::invokeMethod(&survey, &TUninstallForm::Cancel, Qt::QueuedConnection);
      return QString();
    }
    // The survey has no main form, so its state carries only windows and user.
    return AnswerTestRequest(message, nullptr, user);
  };
  return hooks;
}

}  // namespace zefo
