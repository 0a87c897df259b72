#pragma once
// The web host's side: the views the client asks for, made by the web
// windows' module in this process and each put into the client's window
// named in the request; what their pages do is sent back.

#include <QObject>
#include <map>

#include "ui/webhost/WebHostProtocol.h"

class QLocalSocket;
class QWidget;
class QWindow;

namespace zefo {

class IPlayView;
class IWebView;
class IWebWindows;

class TWebHostServer : public QObject {
  Q_OBJECT
 public:
  // `socket`: the host's end of the pair the client made.
  TWebHostServer(int socket, IWebWindows& views, QObject* parent = nullptr);
  ~TWebHostServer() override;

  // The views shown now.
  int Views() const { return int(FViews.size()); }

 signals:
  // The client asked the host to end, or went away.
  void Finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct THosted {
    QWidget* top = nullptr;     // the window put into the client's
    QWindow* parent = nullptr;  // the client's window, as a foreign window
    IWebView* web = nullptr;
    IPlayView* play = nullptr;
  };

  void OnReadyRead();
  void Handle(const QJsonObject& message);
  void Make(qint64 id, const QJsonObject& message);
  void Drop(qint64 id);
  void Send(qint64 id, QJsonObject message);

  IWebWindows& FWindows;
  QLocalSocket* FSocket;
  webhost::TMessageReader FReader;
  std::map<qint64, THosted> FViews;
};

}  // namespace zefo
