#pragma once
// Web views the web host process draws: each is a native widget of the
// client's window, into whose X window the host puts its view. Calls are
// sent to the host; what its page does comes back as callbacks.

#include <QJsonObject>
#include <QMap>
#include <QWidget>

#include "ui/common/WebView.h"
#include "ui/detail/PlayView.h"

namespace zefo {

class TWebHostLink;

class TRemoteView : public QWidget {
  Q_OBJECT
 public:
  TRemoteView(TWebHostLink& link, const char* kind, QWidget* parent);
  ~TRemoteView() override;

  quint64 Id() const { return FId; }
  // A message of the host's for this view.
  virtual void Received(const QJsonObject& message) = 0;
  // The host's view was pressed: it has the keyboard from now on, also
  // when the window manager gives it to this window after the press.
  void Pressed();

 protected:
  // Sends `message` for this view; a view whose host ended is made anew
  // in the next one first.
  void Send(QJsonObject message);
  // What a view made anew is told again, before the message `next`.
  virtual void Replay(const QJsonObject& next) { (void)next; }
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void Make();

  TWebHostLink& FLink;
  const char* FKind;
  quint64 FId;
  int FGeneration = 0;
};

class TRemoteWebView : public TRemoteView, public IWebView {
  Q_OBJECT
 public:
  TRemoteWebView(TWebHostLink& link, QWidget* parent);

  QWidget* Widget() override { return this; }
  void Load(const QUrl& url) override;
  void SetShowScroll(bool show) override;
  void SetServiceHeader(const QByteArray& name, const QByteArray& value) override;
  TExWebBrower* Browser() override { return nullptr; }

  void Received(const QJsonObject& message) override;

 protected:
  void Replay(const QJsonObject& next) override;

 private:
  QUrl FUrl;
  bool FShowScroll = false;
  QMap<QByteArray, QByteArray> FHeaders;
};

class TRemotePlayView : public TRemoteView, public IPlayView {
  Q_OBJECT
 public:
  TRemotePlayView(TWebHostLink& link, QWidget* panel);

  QWidget* View() override { return this; }
  TPlayMode PlayMode() const override { return FMode; }
  void SetPlayMode(TPlayMode mode, const QString& pageUrl) override;
  void Open(const QString& pageUrl, bool videoMode) override;
  void Blank() override;
  void Reload() override;
  TExWebBrower* Browser() override { return nullptr; }
  TPlayback* Playback() override { return nullptr; }

  void Received(const QJsonObject& message) override;

 protected:
  void Replay(const QJsonObject& next) override;

 private:
  void ModeIs(TPlayMode mode);

  // The view starts in video mode, as the playback it drives does.
  TPlayMode FMode = pmVideo;
};

}  // namespace zefo
