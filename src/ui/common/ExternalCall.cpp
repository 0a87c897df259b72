#include "ui/common/ExternalCall.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMenu>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QtWebEngineQuick>

#include "shell/CommonLog.h"
#include "shell/ServiceConfig.h"
#include "ui/common/WebWindows.h"

namespace zefo {
namespace {

// `window.external` for the page: every method returns at once; calls made
// before the channel is up wait in order and go when it is.
const char* const kBridgeScript = R"JS(
(function () {
  var queue = [], target = null;
  function call(name, args) {
    if (target) target[name].apply(target, args); else queue.push([name, args]);
    return 0;
  }
  var ext = {};
  ['followResource', 'obtainUser', 'unfollow', 'makeWish'].forEach(function (name) {
    ext[name] = function (data) { return call(name, [data === undefined ? null : data]); };
  });
  ext.externalClose = function () { return call('externalClose', []); };
  try {
    Object.defineProperty(window, 'external', { value: ext, configurable: true, writable: true });
  } catch (e) {
    window.external = ext;
  }
  function connect(tries) {
    if (!(window.qt && qt.webChannelTransport)) {
      if (tries > 0) setTimeout(function () { connect(tries - 1); }, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      target = channel.objects.external;
      var waiting = queue;
      queue = [];
      waiting.forEach(function (c) { target[c[0]].apply(target, c[1]); });
    });
  }
  connect(500);
})();
)JS";

// Qt WebEngine draws through an OpenGL context shared with the
// application's, which Qt makes at start-up when WebEngine is linked into the
// program. This module is loaded later (to keep that cost off every start),
// so the context is made here, before the first view.
void PrepareWebEngine() {
  static const bool prepared = [] {
    if (WebViewsDrawInSoftware()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtWebEngineQuick::initialize();
    return true;
  }();
  (void)prepared;
}

QString BridgeSource() {
  QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!channel.open(QIODevice::ReadOnly)) {
    LogError(QStringLiteral("TExWebBrower: qwebchannel.js is missing; pages cannot reach the client"));
    return QString();
  }
  return QString::fromUtf8(channel.readAll()) + QString::fromUtf8(kBridgeScript);
}

}  // namespace

// ---- TExternalCall -----------------------------------------------------------

TExternalCall::TExternalCall(TCallbacks callbacks, std::function<QUrl()> pageUrl,
                             std::function<QUrl()> trusted, QObject* parent)
    : QObject(parent),
      FCallbacks(std::move(callbacks)),
      FPageUrl(std::move(pageUrl)),
      FTrusted(std::move(trusted)) {}

bool TExternalCall::Allowed() {
  const QUrl page = FPageUrl();
  if (TExWebBrower::SameOrigin(page, FTrusted())) return true;
  // Said once per document: a page calling in a loop would fill the log.
  if (FRefused++ == 0)
    LogError(QStringLiteral("TExternalCall: a page of %1 may not call the client (told once per page)")
                 .arg(page.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()));
  return false;
}

QString TExternalCall::ArgumentText(const QJsonValue& data) {
  switch (data.type()) {
    case QJsonValue::String:
      return data.toString();
    case QJsonValue::Double:
      return QString::number(data.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
      return data.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      break;
  }
  return QString();
}

void TExternalCall::Call(const char* method, const TStrCallBack& callback, const QJsonValue& data) {
  if (!Allowed()) return;
  if (callback) callback(ArgumentText(data));
  LogLow(QStringLiteral("TExternalCall.%1").arg(QLatin1String(method)));
}

void TExternalCall::followResource(const QJsonValue& data) {
  Call("followResource", FCallbacks.OnFollowResource, data);
}
void TExternalCall::obtainUser(const QJsonValue& data) { Call("obtainUser", FCallbacks.OnObtainUser, data); }
void TExternalCall::unfollow(const QJsonValue& data) { Call("unfollow", FCallbacks.OnNoFollow, data); }
void TExternalCall::makeWish(const QJsonValue& data) { Call("makeWish", FCallbacks.OnMakeWish, data); }
void TExternalCall::externalClose() {
  if (!Allowed()) return;
  if (FCallbacks.OnExternalClose) FCallbacks.OnExternalClose();
}

// ---- TOriginHeaders ----------------------------------------------------------

bool TOriginHeaders::Applies(const QUrl& url) const { return TExWebBrower::SameOrigin(url, FOrigin); }

void TOriginHeaders::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!Applies(info.requestUrl())) return;
  for (auto it = FHeaders.cbegin(); it != FHeaders.cend(); ++it) info.setHttpHeader(it.key(), it.value());
}

// ---- TExWebPage --------------------------------------------------------------

bool TExWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (OnBeforeNavigate && !OnBeforeNavigate(url, isMainFrame)) return false;
  return !isMainFrame || KeepsHeadersHome(url, type);
}

bool TExWebPage::KeepsHeadersHome(const QUrl& url, NavigationType type) {
  if (!FHeaders || FHeaders->IsEmpty()) return true;
  if (type != NavigationTypeRedirect) {
    // The headers go on a request where it starts and stay with it through
    // its redirects; a redirect does not add them.
    FCarriesHeaders = FHeaders->Applies(url);
    return true;
  }
  if (!FCarriesHeaders || FHeaders->Applies(url)) return true;
  // Sent on elsewhere by the service: the request would take the headers
  // there, so that page is asked for on its own, without them.
  LogMedium(QStringLiteral("TExWebPage: a redirect to %1 is followed as a new navigation")
                .arg(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()));
  QMetaObject::invokeMethod(
      this, [this, url] { load(url); }, Qt::QueuedConnection);
  return false;
}

void TExWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                          int line, const QString& source) {
  // A site's script errors are its own business: logged, never shown.
  if (level == ErrorMessageLevel)
    LogLow(QStringLiteral("TExWebBrower: script error %1:%2: %3").arg(source).arg(line).arg(message));
}

// ---- TExWebBrower ------------------------------------------------------------

TExWebBrower::TExWebBrower(QWidget* parent)
    : QWebEngineView((PrepareWebEngine(), parent)),
      FPage(new TExWebPage(this)),
      FChannel(new QWebChannel(this)),
      FHeaders(new TOriginHeaders(this)),
      FTrusted(QUrl(ServiceConfig::ServiceUrl())) {
  FHeaders->SetOrigin(FTrusted);
  setPage(FPage);
  FPage->SetOriginHeaders(FHeaders);
  FPage->setWebChannel(FChannel, QWebEngineScript::MainWorld);

  QWebEngineScript bridge;
  bridge.setName(QStringLiteral("zefo-external"));
  bridge.setSourceCode(BridgeSource());
  bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bridge.setWorldId(QWebEngineScript::MainWorld);
  bridge.setRunsOnSubFrames(false);
  FPage->scripts().insert(bridge);

  // Remote pages never read local files, and the play page (the one local
  // file shown) reads no other; it does load its player from the site.
  QWebEngineSettings* settings = FPage->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  settings->setAttribute(QWebEngineSettings::ShowScrollBars, FShowScroll);

  connect(FPage, &QWebEnginePage::loadStarted, this, &TExWebBrower::NewDocument);
  connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
    if (OnPageChanged) OnPageChanged(url);
  });
  NewDocument();
}

void TExWebBrower::SetTrustedOrigin(const QUrl& origin) {
  FTrusted = origin;
  FHeaders->SetOrigin(origin);
}

void TExWebBrower::SetServiceHeader(const QByteArray& name, const QByteArray& value) {
  // Views without service headers (the play panel, the login window) get
  // no hook at all.
  if (FHeaders->IsEmpty()) FPage->setUrlRequestInterceptor(FHeaders);
  FHeaders->SetHeader(name, value);
}

int TExWebBrower::RefusedCalls() const { return FExternal ? FExternal->Refused() : 0; }

bool TExWebBrower::SameOrigin(const QUrl& a, const QUrl& b) {
  return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

void TExWebBrower::NewDocument() {
  FPage->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, FShowScroll);
  // The document about to begin gets the callbacks as they stand now.
  if (FExternal) {
    FChannel->deregisterObject(FExternal);
    FExternal->deleteLater();
  }
  FExternal = new TExternalCall(
      {OnFollowResource, OnObtainUser, OnNoFollow, OnMakeWish, OnExternalClose},
      [this] { return FPage->url(); }, [this] { return FTrusted; }, this);
  FChannel->registerObject(QStringLiteral("external"), FExternal);
}

bool TExWebBrower::OffersContextMenu(const QString& selectedText, bool editable) {
  return editable || !selectedText.isEmpty();
}

void TExWebBrower::contextMenuEvent(QContextMenuEvent* event) {
  const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
  if (!request || !OffersContextMenu(request->selectedText(), request->isContentEditable())) return;
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace zefo
