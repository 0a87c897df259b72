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
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <functional>

#include "ui/common/WebView.h"

class QWebChannel;

namespace zefo {

// The callbacks a page can reach, as they stood when its document began.
// One per document.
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
  // pageUrl: the address of the page calling now; only pages of the
  // origin of `trusted` (as it stands at the call) may use the bridge.
  TExternalCall(TCallbacks callbacks, std::function<QUrl()> pageUrl, std::function<QUrl()> trusted,
                QObject* parent);

  Q_INVOKABLE void followResource(const QJsonValue& data);
  Q_INVOKABLE void obtainUser(const QJsonValue& data);
  Q_INVOKABLE void unfollow(const QJsonValue& data);
  Q_INVOKABLE void makeWish(const QJsonValue& data);
  Q_INVOKABLE void externalClose();

  // A script value as text: a string as it is, a number in its shortest
  // decimal form (12345 -> "12345"), true/false, nothing or null as empty
  // text, objects and arrays as compact JSON.
  static QString ArgumentText(const QJsonValue& data);

  // Calls turned away so far (from a page of another origin).
  int Refused() const { return FRefused; }

 private:
  bool Allowed();
  void Call(const char* method, const TStrCallBack& callback, const QJsonValue& data);

  TCallbacks FCallbacks;
  std::function<QUrl()> FPageUrl;
  std::function<QUrl()> FTrusted;
  int FRefused = 0;
};

// Adds headers to the requests of one view that go to one origin, and to
// no other; the page's own navigations and resources included.
class TOriginHeaders : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void SetOrigin(const QUrl& origin) { FOrigin = origin; }
  void SetHeader(const QByteArray& name, const QByteArray& value) { FHeaders.insert(name, value); }
  bool IsEmpty() const { return FHeaders.isEmpty(); }
  bool Applies(const QUrl& url) const;

  // Called on the user-interface thread.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  QUrl FOrigin;
  QMap<QByteArray, QByteArray> FHeaders;
};

// The page behind the view: asks the owner before every navigation and keeps
// script messages in the log instead of any dialog.
class TExWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

  // Before a navigation: true lets it happen.
  std::function<bool(const QUrl& url, bool topFrame)> OnBeforeNavigate;

  // The headers the page's requests carry to their origin. A request keeps
  // its headers through redirects, so a page redirected from there to
  // another origin is asked for afresh, without them.
  void SetOriginHeaders(const TOriginHeaders* headers) { FHeaders = headers; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  bool KeepsHeadersHome(const QUrl& url, NavigationType type);

  const TOriginHeaders* FHeaders = nullptr;
  bool FCarriesHeaders = false;  // the top frame's navigation started at their origin
};

// The web view every window embeds in this process; its callbacks are
// IWebView's.
class TExWebBrower : public QWebEngineView, public IWebView {
  Q_OBJECT
 public:
  explicit TExWebBrower(QWidget* parent = nullptr);

  QWidget* Widget() override { return this; }
  void Load(const QUrl& url) override { load(url); }
  void SetShowScroll(bool show) override { FShowScroll = show; }
  bool ShowScroll() const { return FShowScroll; }
  TExWebBrower* Browser() override { return this; }

  // The origin whose pages may call the bridge and whose requests carry the
  // service headers: the service's by default.
  void SetTrustedOrigin(const QUrl& origin);
  static bool SameOrigin(const QUrl& a, const QUrl& b);

  // A header sent with every request to the trusted origin from now on
  // (the pages' own navigations, forms and resources too), never with one
  // to another origin. Until one is set, requests carry none.
  void SetServiceHeader(const QByteArray& name, const QByteArray& value) override;

  // Bridge calls turned away from the current document.
  int RefusedCalls() const;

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
  TOriginHeaders* FHeaders;
  QUrl FTrusted;
  bool FShowScroll = false;
};

}  // namespace zefo
