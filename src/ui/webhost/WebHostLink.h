#pragma once
// The client's side of the web host: a process of the client's own program
// that holds Qt WebEngine and the pages, so that the engine and its
// processes go when no page is shown. The views are widgets of the client's
// windows; the host draws each into its widget's window (X11).
//
// The host starts with the first view (or ahead of one, Prestart) and is
// ended once no view has been shown for a quiet while (TDelay::WebHostQuiet):
// a closed library window keeps its view for the next opening, made again
// in a new host if the old one ended meanwhile. A host that died is started
// again in the same way, by the next call of a view.

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <map>

#include "ui/common/WebWindows.h"
#include "ui/webhost/WebHostProtocol.h"

class QLocalSocket;
class QProcess;
class QTimer;

namespace zefo {

class TRemoteView;

class TWebHostLink : public QObject, public IWebWindows {
  Q_OBJECT
 public:
  // `program` is started as "program -webhost <socket> args…".
  TWebHostLink(QString program, QStringList args, QObject* parent = nullptr);
  // Ends the host, waiting for it a moment.
  ~TWebHostLink() override;

  IPlayView* CreatePlayView(QWidget* panel) override;
  IWebView* CreateWebView(QWidget* parent) override;

  // Starts the host ahead of a view, e.g. while a window that may play
  // opens; it is ended after the quiet while if no view comes.
  void Prestart();
  bool Running() const;
  qint64 HostPid() const;
  // How many hosts were started so far: a view made under an earlier one
  // is made again.
  int Generation() const { return FGeneration; }

  // For the views.
  quint64 Register(TRemoteView* view);
  void Unregister(quint64 id);
  // A view shown or hidden (its window's showing counts).
  void Shown(quint64 id, bool shown);
  // Sends a message, starting the host when none runs. False when it
  // cannot be started.
  bool Send(const QJsonObject& message);

 private:
  bool Start();
  void Stop();
  void Ended();
  void OnReadyRead();
  void UpdateQuietTimer();

  QString FProgram;
  QStringList FArgs;
  QPointer<QProcess> FProcess;
  QLocalSocket* FSocket = nullptr;
  webhost::TMessageReader FReader;
  QTimer* FQuiet;
  int FGeneration = 0;
  quint64 FNextId = 1;
  struct TView {
    QPointer<TRemoteView> view;
    bool shown = false;
  };
  std::map<quint64, TView> FViews;
};

}  // namespace zefo
