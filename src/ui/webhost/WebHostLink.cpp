/*
 * Runs the web host as a child process joined by a socket pair and routes messages between it and
 * the registered views by id. Send starts the host on demand; Start wraps the client's end in a
 * local socket and bumps FGeneration. Stop asks the host to quit and calls Ended, which drops
 * socket and process; a lost connection also lands in Ended. The shown flags in FViews drive
 * FQuiet, which calls Stop once no view has been shown for the quiet delay.
 */
#include "ui/webhost/WebHostLink.h"

#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <QTimer>
#include <algorithm>

#include "platform/SocketPair.h"
#include "shell/CommonLog.h"
#include "shell/Delays.h"
#include "ui/webhost/RemoteViews.h"

namespace zefo {
namespace {

// How long an ended host may take to go before it is killed.
constexpr int kEndWaitMs = 3000;

}  // namespace

TWebHostLink::TWebHostLink(QString program, QStringList args, QObject* parent)
    : QObject(parent), FProgram(std::move(program)), FArgs(std::move(args)), FQuiet(new QTimer(this)) {
  FQuiet->setSingleShot(true);
  // Single-shot: one quiet while ends the host once, and UpdateQuietTimer starts the timer again
  // when needed.
  connect(FQuiet, &QTimer::timeout, this, &TWebHostLink::Stop);
}

TWebHostLink::~TWebHostLink() {
  // Taken before Stop, which clears FProcess through Ended.
  QPointer<QProcess> process = FProcess;
  Stop();
  if (process && !process->waitForFinished(kEndWaitMs)) {
    process->kill();
    process->waitForFinished(kEndWaitMs);
  }
}

IPlayView* TWebHostLink::CreatePlayView(QWidget* panel) { return new TRemotePlayView(*this, panel); }

IWebView* TWebHostLink::CreateWebView(QWidget* parent) { return new TRemoteWebView(*this, parent); }

void TWebHostLink::Prestart() {
  if (!Running()) Start();
}

bool TWebHostLink::Running() const { return FSocket != nullptr; }

qint64 TWebHostLink::HostPid() const { return FProcess ? FProcess->processId() : 0; }

quint64 TWebHostLink::Register(TRemoteView* view) {
  // Ids count up from 1 and are never reused, so a late message for a dropped view finds no entry.
  const quint64 id = FNextId++;
  FViews[id] = {view, false};
  return id;
}

void TWebHostLink::Shown(quint64 id, bool shown) {
  const auto found = FViews.find(id);
  // Unknown ids and repeats of the same state change nothing.
  if (found == FViews.end() || found->second.shown == shown) return;
  found->second.shown = shown;
  UpdateQuietTimer();
}

void TWebHostLink::Unregister(quint64 id) {
  if (FViews.erase(id) == 0) return;
  // A stopped host is not started again just to drop a view.
  if (Running()) Send(QJsonObject{{"op", "drop"}, {"id", qint64(id)}});
  UpdateQuietTimer();
}

bool TWebHostLink::Send(const QJsonObject& message) {
  if (!Running() && !Start()) return false;
  FSocket->write(webhost::Encode(message));
  return true;
}

bool TWebHostLink::Start() {
  int ours = -1, theirs = -1;
  if (!OpenSocketPair(ours, theirs)) {
    LogError(QStringLiteral("TWebHostLink: no socket pair for the web host"));
    return false;
  }
  auto* process = new QProcess(this);
  process->setProgram(FProgram);
  process->setArguments(QStringList{QStringLiteral("-webhost"), QString::number(theirs)} + FArgs);
  // The host draws into the client's X windows.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  process->setProcessEnvironment(environment);
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->start();
  // After this wait the client closes its copy of the host's end, whether or not the start
  // succeeded.
  const bool started = process->waitForStarted(kEndWaitMs);
  ::close(theirs);
  if (!started) {
    LogError(QStringLiteral("TWebHostLink: the web host cannot be started: ") + process->errorString());
    ::close(ours);
    delete process;
    return false;
  }
  FProcess = process;
  FSocket = new QLocalSocket(this);
  FSocket->setSocketDescriptor(ours, QLocalSocket::ConnectedState, QIODevice::ReadWrite);
  // A new reader, so bytes left by an earlier host are not read as this one's.
  FReader = webhost::TMessageReader();
  // Views made under the previous generation now compare unequal and are made again on their next
  // Send.
  ++FGeneration;
  connect(FSocket, &QLocalSocket::readyRead, this, &TWebHostLink::OnReadyRead);
  connect(FSocket, &QLocalSocket::disconnected, this, [this] {
    LogError(QStringLiteral("TWebHostLink: the web host went away"));
    Ended();
  });
  // Once finished, the process deletes itself and FProcess, a QPointer, becomes null.
  connect(process, &QProcess::finished, process, &QObject::deleteLater);
  LogMedium(QStringLiteral("TWebHostLink: web host %1 started").arg(process->processId()));
  // With no view shown, as after Prestart, the quiet timer starts now.
  UpdateQuietTimer();
  return true;
}

void TWebHostLink::Stop() {
  if (!Running()) return;
  LogMedium(QStringLiteral("TWebHostLink: web host %1 ended").arg(HostPid()));
  FSocket->write(webhost::Encode(QJsonObject{{"op", "quit"}}));
  FSocket->flush();
  // Kept because Ended clears FProcess.
  QPointer<QProcess> process = FProcess;
  Ended();
  // Killed if it does not go by itself.
  if (process)
    QTimer::singleShot(kEndWaitMs, process, [process] {
      // The process is the timer's context, so if it finished and was deleted first this never
      // runs.
      if (process && process->state() != QProcess::NotRunning) process->kill();
    });
}

void TWebHostLink::Ended() {
  if (!FSocket) return;
  // Disconnected first, so aborting the socket does not run the disconnected handler back into
  // Ended.
  FSocket->disconnect(this);
  FSocket->abort();
  // Deleted later, as Ended may run inside one of the socket's own signals.
  FSocket->deleteLater();
  FSocket = nullptr;
  FProcess = nullptr;
  FQuiet->stop();
}

void TWebHostLink::OnReadyRead() {
  if (!FSocket) return;
  FReader.Append(FSocket->readAll());
  while (std::optional<QJsonObject> message = FReader.Next()) {
    // A message without an id gives 0, which no view has.
    const auto view = FViews.find(quint64(message->value(QStringLiteral("id")).toInteger()));
    // A view dropped meanwhile hears nothing more.
    if (view == FViews.end() || !view->second.view) continue;
    if (message->value(QStringLiteral("op")).toString() == QLatin1String("pressed"))
      view->second.view->Pressed();
    else
      view->second.view->Received(*message);
  }
  if (FReader.Failed()) {
    LogError(QStringLiteral("TWebHostLink: the web host sent a line past the bound"));
    // The host ends; the next call of a view starts a new one.
    Stop();
  }
}

void TWebHostLink::UpdateQuietTimer() {
  const bool anyShown =
      std::any_of(FViews.begin(), FViews.end(), [](const auto& view) { return view.second.shown; });
  // Started only when not active, so further hides do not push out the end of a quiet while
  // already running.
  if (anyShown || !Running())
    FQuiet->stop();
  else if (!FQuiet->isActive())
    FQuiet->start(DelayMs(TDelay::WebHostQuiet));
}

}  // namespace zefo
