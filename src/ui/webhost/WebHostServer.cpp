#include "ui/webhost/WebHostServer.h"

#include <QApplication>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "platform/ForeignWindows.h"
#include "shell/CommonLog.h"
#include "ui/common/WebWindows.h"
#include "ui/detail/PlayView.h"

namespace zefo {

TWebHostServer::TWebHostServer(int socket, IWebWindows& views, QObject* parent)
    : QObject(parent), FWindows(views), FSocket(new QLocalSocket(this)) {
  if (!FSocket->setSocketDescriptor(socket, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
    LogError(QStringLiteral("TWebHostServer: no connection to the client"));
    QMetaObject::invokeMethod(this, &TWebHostServer::Finished, Qt::QueuedConnection);
    return;
  }
  connect(FSocket, &QLocalSocket::readyRead, this, &TWebHostServer::OnReadyRead);
  connect(FSocket, &QLocalSocket::disconnected, this, &TWebHostServer::Finished);
  // A press in a view gives it the keyboard: see eventFilter.
  qApp->installEventFilter(this);
}

TWebHostServer::~TWebHostServer() {
  qApp->removeEventFilter(this);
  while (!FViews.empty()) Drop(FViews.begin()->first);
}

void TWebHostServer::OnReadyRead() {
  FReader.Append(FSocket->readAll());
  while (std::optional<QJsonObject> message = FReader.Next()) Handle(*message);
  if (FReader.Failed()) {
    LogError(QStringLiteral("TWebHostServer: the client sent a line past the bound"));
    emit Finished();
  }
}

void TWebHostServer::Handle(const QJsonObject& message) {
  const QString op = message.value(QStringLiteral("op")).toString();
  const qint64 id = message.value(QStringLiteral("id")).toInteger();
  LogLow(QStringLiteral("TWebHostServer: %1 %2").arg(op).arg(id));
  if (op == QLatin1String("quit")) {
    emit Finished();
    return;
  }
  if (op == QLatin1String("view")) {
    Make(id, message);
    return;
  }
  const auto found = FViews.find(id);
  if (found == FViews.end()) return;
  THosted& view = found->second;
  const QString url = message.value(QStringLiteral("url")).toString();
  if (op == QLatin1String("drop")) {
    Drop(id);
  } else if (op == QLatin1String("size")) {
    view.top->resize(qMax(1, message.value(QStringLiteral("w")).toInt()),
                     qMax(1, message.value(QStringLiteral("h")).toInt()));
  } else if (view.web) {
    if (op == QLatin1String("load"))
      view.web->Load(QUrl(url));
    else if (op == QLatin1String("scroll"))
      view.web->SetShowScroll(message.value(QStringLiteral("on")).toBool());
    else if (op == QLatin1String("header"))
      view.web->SetServiceHeader(message.value(QStringLiteral("name")).toString().toUtf8(),
                                 message.value(QStringLiteral("value")).toString().toUtf8());
  } else if (view.play) {
    if (op == QLatin1String("open"))
      view.play->Open(url, message.value(QStringLiteral("video")).toBool());
    else if (op == QLatin1String("mode"))
      view.play->SetPlayMode(message.value(QStringLiteral("mode")).toInt() == pmPage ? pmPage : pmVideo,
                             message.value(QStringLiteral("page")).toString());
    else if (op == QLatin1String("blank"))
      view.play->Blank();
    else if (op == QLatin1String("reload"))
      view.play->Reload();
  }
}

void TWebHostServer::Make(qint64 id, const QJsonObject& message) {
  const auto parentWindow = WId(message.value(QStringLiteral("parent")).toInteger());
  if (parentWindow == 0 || FViews.count(id)) return;
  THosted view;
  view.top = new QWidget(nullptr, Qt::FramelessWindowHint);
  view.top->setObjectName(QStringLiteral("WebHostView"));
  view.top->setAttribute(Qt::WA_NativeWindow);
  view.top->resize(qMax(1, message.value(QStringLiteral("w")).toInt()),
                   qMax(1, message.value(QStringLiteral("h")).toInt()));
  auto* layout = new QVBoxLayout(view.top);
  layout->setContentsMargins(0, 0, 0, 0);
  if (message.value(QStringLiteral("kind")).toString() == QLatin1String("play")) {
    view.play = FWindows.CreatePlayView(view.top);
    if (view.play) {
      layout->addWidget(view.play->View());
      view.play->OnAddressChanged = [this, id](const QString& url) {
        Send(id, QJsonObject{{"op", "address"}, {"url", url}});
      };
      view.play->OnDocumentComplete = [this, id](bool ok) {
        Send(id, QJsonObject{{"op", "complete"}, {"ok", ok}});
      };
    }
  } else {
    view.web = FWindows.CreateWebView(view.top);
    if (view.web) {
      layout->addWidget(view.web->Widget());
      const auto call = [this, id](const char* fn) {
        return [this, id, fn](const QString& text) {
          Send(id, QJsonObject{{"op", "call"}, {"fn", QLatin1String(fn)}, {"text", text}});
        };
      };
      view.web->OnFollowResource = call("followResource");
      view.web->OnObtainUser = call("obtainUser");
      view.web->OnNoFollow = call("unfollow");
      view.web->OnMakeWish = call("makeWish");
      view.web->OnExternalClose = [send = call("close")] { send(QString()); };
      view.web->OnPageChanged = [this, id](const QUrl& url) {
        Send(id, QJsonObject{{"op", "url"}, {"url", url.toString(QUrl::FullyEncoded)}});
      };
    }
  }
  if (!view.web && !view.play) {
    LogError(QStringLiteral("TWebHostServer: no view could be made"));
    delete view.top;
    return;
  }
  // A view drawn through OpenGL in a window made for plain painting has Qt
  // make the window again, out of the client's: a hidden OpenGL widget
  // makes it an OpenGL one from the start.
  if (!WebViewsDrawInSoftware()) (new QOpenGLWidget(view.top))->hide();
  // Into the client's window before it is ever shown: the window manager
  // never sees it.
  view.top->winId();
  view.parent = QWindow::fromWinId(parentWindow);
  view.top->windowHandle()->setParent(view.parent);
  view.top->windowHandle()->setPosition(0, 0);
  view.top->show();
  FViews.emplace(id, view);
}

void TWebHostServer::Drop(qint64 id) {
  const auto found = FViews.find(id);
  if (found == FViews.end()) return;
  const THosted view = found->second;
  FViews.erase(found);
  // The view's window first: it is a child of the foreign one.
  delete view.top;
  delete view.parent;
}

void TWebHostServer::Send(qint64 id, QJsonObject message) {
  message.insert(QStringLiteral("id"), id);
  FSocket->write(webhost::Encode(message));
}

bool TWebHostServer::eventFilter(QObject* watched, QEvent* event) {
  // The window manager gives the keyboard to the client's window; a view
  // inside it takes it when pressed, as a window of the client's own would
  // have it.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    for (const auto& [id, view] : FViews)
      if (view.top == window) {
        // Always: the focus may have left for another window without this
        // process's idea of the active window following it.
        TakeInputFocus(window->winId());
        // The client's window may be given the keyboard after this
        // press: the client hands it on again.
        Send(id, QJsonObject{{"op", "pressed"}});
        break;
      }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zefo
