#pragma once
// The play panel's view as the detail window sees it. The window itself is
// made of plain widgets and shows at once; the view (Qt WebEngine and its
// helper processes) is made only when something is played, by the web
// windows' module, so the window never waits for the engine.

#include <QString>
#include <functional>

class QWidget;

namespace zefo {

class TExWebBrower;
class TPlayback;

enum TPlayMode { pmPage = 0, pmVideo = 1 };

class IPlayView {
 public:
  virtual ~IPlayView() = default;
  // The web view, a child of the panel it was made in.
  virtual QWidget* View() = 0;
  virtual TPlayMode PlayMode() const = 0;
  // The same mode does nothing. Video mode looks for the player in the
  // document already shown; page mode shows `pageUrl` (when there is one).
  virtual void SetPlayMode(TPlayMode mode, const QString& pageUrl) = 0;
  // Shows an episode's page: in video mode when the site supports it.
  virtual void Open(const QString& pageUrl, bool videoMode) = 0;
  // A blank page: playback stops.
  virtual void Blank() = 0;
  virtual void Reload() = 0;
  // What the view is made of, for tests.
  virtual TExWebBrower* Browser() = 0;
  virtual TPlayback* Playback() = 0;

  // An http(s) address the view goes to, for the address label.
  std::function<void(const QString& url)> OnAddressChanged;
  std::function<void(bool ok)> OnDocumentComplete;
  // The view went to the other mode.
  std::function<void(TPlayMode mode)> OnPlayModeChanged;
};

// Makes the view in `panel` (it lives as long as the panel); null when the
// web windows' module cannot be loaded.
using TMakePlayView = std::function<IPlayView*(QWidget* panel)>;

}  // namespace zefo
