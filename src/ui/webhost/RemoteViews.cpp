/*
 * Widgets whose native window the web host draws into, each mirrored on the host as a view of the
 * same id. A view registers with the link for its id, then asks the host for its view with its
 * window id and size. Every later call goes through Send, which first makes the view again and
 * replays its kept state when the host was restarted or is not running. The subclasses keep the
 * state Replay needs and turn the host's messages into their callbacks.
 */
#include "ui/webhost/RemoteViews.h"

#include "platform/ForeignWindows.h"
#include "ui/webhost/WebHostLink.h"

namespace zefo {

// ---- TRemoteView -------------------------------------------------------------

TRemoteView::TRemoteView(TWebHostLink& link, const char* kind, QWidget* parent)
    : QWidget(parent), FLink(link), FKind(kind), FId(link.Register(this)) {
  // A window of its own for the host to draw into; the window around it
  // stays what it is.
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  // Native, so winId() names a window of this widget alone for the host to take as parent.
  setAttribute(Qt::WA_NativeWindow);
  // Focused, it hands the keyboard on to the host's window inside it.
  setFocusPolicy(Qt::ClickFocus);
  // FId was already given by Register in the initializer list, and the view message carries it.
  Make();
}

TRemoteView::~TRemoteView() {
  // The host's window is taken out first: destroying ours would destroy it
  // under the host's feet.
  ReleaseChildWindows(winId());
  // Unregister follows, which tells a running host to drop the view.
  FLink.Unregister(FId);
}

void TRemoteView::Make() {
  FGeneration = FLink.Generation();
  // When the send fails no host runs, so the next Send, finding Running false, tries to make the
  // view again.
  const bool sent = FLink.Send(QJsonObject{{"op", "view"},
                                           {"id", qint64(FId)},
                                           {"kind", QLatin1String(FKind)},
                                           {"parent", qint64(winId())},
                                           {"w", width()},
                                           {"h", height()}});
  // Send started the host when none ran.
  if (sent) FGeneration = FLink.Generation();
}

void TRemoteView::Send(QJsonObject message) {
  // Example: the view was made under generation 1, then the host ended and another view started it
  // again as 2; the numbers differ, so this view is made anew before the message.
  if (FGeneration != FLink.Generation() || !FLink.Running()) {
    Make();
    // Replay's own calls pass back through Send, which now finds the generation current and only
    // sends them.
    Replay(message);
  }
  // The id is added here, so no message a subclass builds carries one of its own.
  message.insert(QStringLiteral("id"), qint64(FId));
  FLink.Send(message);
}

void TRemoteView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Send(QJsonObject{{"op", "size"}, {"w", width()}, {"h", height()}});
}

void TRemoteView::Pressed() {
  // Only this process hears when the window manager activates its window,
  // which it may do after the host took the keyboard on the press.
  if (hasFocus())
    FocusChildWindow(winId());
  else
    setFocus(Qt::MouseFocusReason);
}

void TRemoteView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  FocusChildWindow(winId());
}

void TRemoteView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The link counts shown views to decide when the host may be ended.
  FLink.Shown(FId, true);
}

void TRemoteView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FLink.Shown(FId, false);
}

// ---- TRemoteWebView ----------------------------------------------------------

TRemoteWebView::TRemoteWebView(TWebHostLink& link, QWidget* parent) : TRemoteView(link, "web", parent) {}

void TRemoteWebView::Load(const QUrl& url) {
  FUrl = url;
  // Kept in FUrl first, so Replay can load the page again in a new host.
  Send(QJsonObject{{"op", "load"}, {"url", url.toString(QUrl::FullyEncoded)}});
}

void TRemoteWebView::SetShowScroll(bool show) {
  FShowScroll = show;
  Send(QJsonObject{{"op", "scroll"}, {"on", show}});
}

void TRemoteWebView::SetServiceHeader(const QByteArray& name, const QByteArray& value) {
  // Kept by name, a later value replacing an earlier one, for Replay.
  FHeaders.insert(name, value);
  Send(QJsonObject{{"op", "header"}, {"name", QString::fromUtf8(name)}, {"value", QString::fromUtf8(value)}});
}

void TRemoteWebView::Replay(const QJsonObject& next) {
  if (FShowScroll) SetShowScroll(true);
  // A copy, because SetServiceHeader inserts into FHeaders while the headers are walked.
  const QMap<QByteArray, QByteArray> headers = FHeaders;
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) SetServiceHeader(it.key(), it.value());
  // The page shown, unless another is asked for next.
  if (FUrl.isValid() && next.value(QStringLiteral("op")).toString() != QLatin1String("load")) Load(FUrl);
}

void TRemoteWebView::Received(const QJsonObject& message) {
  const QString op = message.value(QStringLiteral("op")).toString();
  if (op == QLatin1String("url")) {
    if (OnPageChanged) OnPageChanged(QUrl(message.value(QStringLiteral("url")).toString()));
    return;
  }
  if (op != QLatin1String("call")) return;
  const QString fn = message.value(QStringLiteral("fn")).toString();
  const QString text = message.value(QStringLiteral("text")).toString();
  const TStrCallBack* callback = fn == QLatin1String("followResource") ? &OnFollowResource
                                 : fn == QLatin1String("obtainUser")   ? &OnObtainUser
                                 : fn == QLatin1String("unfollow")     ? &OnNoFollow
                                 : fn == QLatin1String("makeWish")     ? &OnMakeWish
                                                                       : nullptr;
  // A known fn whose callback is unset, like any unknown fn other than "close", is ignored.
  if (callback && *callback)
    (*callback)(text);
  else if (fn == QLatin1String("close") && OnExternalClose)
    OnExternalClose();
}

// ---- TRemotePlayView ---------------------------------------------------------

TRemotePlayView::TRemotePlayView(TWebHostLink& link, QWidget* panel) : TRemoteView(link, "play", panel) {
  setObjectName(QStringLiteral("PlayView"));
}

void TRemotePlayView::ModeIs(TPlayMode mode) {
  // OnPlayModeChanged fires only on a real change.
  if (mode == FMode) return;
  FMode = mode;
  if (OnPlayModeChanged) OnPlayModeChanged(mode);
}

void TRemotePlayView::SetPlayMode(TPlayMode mode, const QString& pageUrl) {
  // A call for the mode already kept sends nothing, whatever its page.
  if (mode == FMode) return;
  Send(QJsonObject{{"op", "mode"}, {"mode", int(mode)}, {"page", pageUrl}});
  ModeIs(mode);
}

void TRemotePlayView::Open(const QString& pageUrl, bool videoMode) {
  Send(QJsonObject{{"op", "open"}, {"url", pageUrl}, {"video", videoMode}});
  // Open always sends, and the mode follows videoMode: true gives pmVideo, false gives pmPage.
  ModeIs(videoMode ? pmVideo : pmPage);
}

void TRemotePlayView::Blank() { Send(QJsonObject{{"op", "blank"}}); }

void TRemotePlayView::Reload() { Send(QJsonObject{{"op", "reload"}}); }

void TRemotePlayView::Replay(const QJsonObject&) {
  // Only a mode other than pmVideo is told again, with an empty page.
  if (FMode != pmVideo) Send(QJsonObject{{"op", "mode"}, {"mode", int(FMode)}, {"page", QString()}});
}

void TRemotePlayView::Received(const QJsonObject& message) {
  const QString op = message.value(QStringLiteral("op")).toString();
  // Other ops are ignored.
  if (op == QLatin1String("address")) {
    if (OnAddressChanged) OnAddressChanged(message.value(QStringLiteral("url")).toString());
  } else if (op == QLatin1String("complete")) {
    if (OnDocumentComplete) OnDocumentComplete(message.value(QStringLiteral("ok")).toBool());
  }
}

}  // namespace zefo
