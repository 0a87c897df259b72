#pragma once
// The web view every window embeds (the detail window's play panel, the
// resource library, the login window) and the script object its pages reach
// as `window.external` to call back into the client: follow, hand over the
// logged-in user, unfollow, make a wish, close.
//
// `window.external` is an object injected into every document at its
// creation; it forwards over a QWebChannel and queues the calls made before
// the channel is up. Only pages of the service's own origin are heard.

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

class QWebChannel;

namespace zefo {

using TStrCallBack = std::function<void(const QString&)>;
using TVoidCallBack = std::function<void()>;

// The callbacks a page can reach, as they stood when its document began.
class TExternalCall : public QObject {
  Q_OBJECT
 public:
  struct TCallbacks {
    TStrCallBack OnFollowResource;
    TStrCallBack OnObtainUser;
    TStrCallBack OnNoFollow;
    TStrCallBack OnMakeWish;
    TVoidCallBack OnExternalClose;
  };
  // allowed: whether the page calling now may use the bridge.
  TExternalCall(TCallbacks callbacks, std::function<bool()> allowed, QObject* parent);

  Q_INVOKABLE void followResource(const QJsonValue& data);
  Q_INVOKABLE void obtainUser(const QJsonValue& data);
  Q_INVOKABLE void unfollow(const QJsonValue& data);
  Q_INVOKABLE void makeWish(const QJsonValue& data);
  Q_INVOKABLE void externalClose();

  // A script value as text: a string as it is, a number in its shortest
  // decimal form (12345 -> "12345"), true/false, nothing or null as empty
  // text, objects and arrays as compact JSON.
  static QString ArgumentText(const QJsonValue& data);

 private:
  void Call(const char* method, const TStrCallBack& callback, const QJsonValue& data);

  TCallbacks FCallbacks;
  std::function<bool()> FAllowed;
};

// The page behind the view: asks the owner before every navigation and keeps
// script messages in the log instead of any dialog.
class TExWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

  // Before a navigation: true lets it happen.
  std::function<bool(const QUrl& url, bool topFrame)> OnBeforeNavigate;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};

class TExWebBrower : public QWebEngineView {
  Q_OBJECT
 public:
  explicit TExWebBrower(QWidget* parent = nullptr);

  TStrCallBack OnFollowResource;
  TStrCallBack OnObtainUser;
  TStrCallBack OnNoFollow;
  TStrCallBack OnMakeWish;
  TVoidCallBack OnExternalClose;

  // Scroll bars for the documents loaded from now on (none by default).
  void SetShowScroll(bool show) { FShowScroll = show; }
  bool ShowScroll() const { return FShowScroll; }

  // The origin whose pages may call the bridge: the service's by default.
  void SetTrustedOrigin(const QUrl& origin) { FTrusted = origin; }
  static bool SameOrigin(const QUrl& a, const QUrl& b);

  TExWebPage* Page() const { return FPage; }

  // Only a text selection or an editable control gets a context menu.
  static bool OffersContextMenu(const QString& selectedText, bool editable);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void NewDocument();

  TExWebPage* FPage;
  QWebChannel* FChannel;
  QPointer<TExternalCall> FExternal;
  QUrl FTrusted;
  bool FShowScroll = false;
};

}  // namespace zefo
