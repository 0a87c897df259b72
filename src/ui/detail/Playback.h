#pragma once
// The play panel's view: an episode's page shown as it is (page mode), or
// with its player lifted out of the page (video mode). In video mode an
// attempt runs every second until the page has laid out its player: an
// object is copied into the local play page and shown alone; a <video> of a
// page without objects is made to fill the view where it is.

#include <QObject>
#include <QString>

#include "ui/detail/FlashExtract.h"
#include "ui/detail/PlayView.h"

class QTimer;
class QUrl;

namespace zefo {

class TExWebBrower;

class TPlayback : public QObject {
  Q_OBJECT
 public:
  // The view stays the caller's; this only drives it.
  TPlayback(TExWebBrower* browser, QObject* parent);

  TPlayMode PlayMode() const { return FMode; }
  // The same mode does nothing. Video mode looks for the player in the
  // document already shown; page mode shows `pageUrl` (when there is one)
  // with scroll bars.
  void SetPlayMode(TPlayMode mode, const QString& pageUrl);
  // Shows an episode's page: in video mode when the site supports it.
  void Open(const QString& pageUrl, bool videoMode);
  // "返回": a blank page (attempts on it find nothing and go on).
  void Blank();
  void Reload();

  bool Extracting() const;
  // Where the play page is written: "play.html" in the data folder.
  static QString PlayPagePath();

 signals:
  // An http(s) address the view goes to, for the address label.
  void AddressChanged(const QString& url);
  void DocumentComplete(bool ok);
  // The view went to the other mode.
  void PlayModeChanged(TPlayMode mode);
  // An attempt found the player and shows it.
  void PlayerShown(TPlayerChoice choice);

 private:
  void TryGetFlash();
  void Found(TPlayerChoice choice);
  bool WritePlayPage(const QString& outerHtml);
  // Another document is asked for: answers on their way are dropped and the
  // document shown until it comes is marked (unless it stays), so attempts
  // wait for the new one.
  void LeaveShownDocument(bool keepsDocument);
  void Navigate(const QUrl& url);

  TExWebBrower* FBrowser;
  QTimer* TimerTryGetFlash;
  TPlayMode FMode = pmPage;
  bool FAttempting = false;  // an attempt waits for the page's answer
  quint64 FGeneration = 0;   // counts the addresses asked for
};

// A web view in `panel` (with scroll bars) driven by a TPlayback: the play
// panel's view of the detail window.
IPlayView* MakePlayView(QWidget* panel);

}  // namespace zefo
