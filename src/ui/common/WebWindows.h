#pragma once
// The windows built on the web view, as the main window sees them. They
// live in a module of their own, loaded when one is first needed: linking
// Qt WebEngine into the client would add more than 100 ms to every start.

#include <QString>
#include <QtGlobal>
#include <functional>

#include "data/I_Collection.h"
#include "data/ResourceInfo.h"
#include "data/episodes/EpisodeManager.h"
#include "ui/common/WebView.h"

class QWidget;

namespace zefo {
class IPlayView;
}

namespace zefo {

// A resource's detail window: its episodes, its sites, playback. Plain
// widgets of the client's: only its play panel's view comes from the module.
class IDetailWindow {
 public:
  virtual ~IDetailWindow() = default;
  virtual QWidget* Window() = 0;
  // Shows a resource; the same one keeps the window's state.
  virtual void SetData(const IResourceInfoPtr& info, const IEpisodeMgrPtr& eps) = 0;
  virtual void Play(const QString& episode, const QString& site) = 0;
  virtual void PlayNext(const QString& episode, const QString& site) = 0;
  // The detail panel in front (the owner does so on every opening).
  virtual void ShowDetailPanel() = 0;

  std::function<void(const IResourceInfoPtr&)> OnFollow;
  std::function<void(const QString& id)> OnCancelFollow;
  // Every play: the resource joins the recently watched list.
  std::function<void(const IResourceInfoPtr&)> OnRecents;
  // The window is gone for the user: closed (it frees itself a moment
  // later, once its page is blank) or freed. Told once.
  std::function<void()> OnClosed;
};

// The resource library: the service's library pages, which follow,
// unfollow, make wishes and close through the page bridge. Closing only
// hides it.
class IResourceWindow {
 public:
  virtual ~IResourceWindow() = default;
  virtual QWidget* Window() = 0;
  // Sent as the "username" header with every request of the pages to the
  // service, and with none to another origin.
  virtual void SetUserName(const QString& name) = 0;
  virtual void Navi(const QString& url) = 0;
  virtual void Search(const QString& keyword) = 0;

  std::function<void(const QString& text)> OnFollowed;  // the page's followResource text
  std::function<void(const QString& id)> CancelFollow;
  std::function<void(const QString& text)> OnMakeWish;
};

// The login window: the provider choice, then the provider's pages, which
// hand over the login result. It frees itself when closed.
class ILoginWindow {
 public:
  virtual ~ILoginWindow() = default;
  virtual QWidget* Window() = 0;
  // Straight to a login page, the provider choice skipped.
  virtual void Navi(const QString& url) = 0;
  // Closes the window a moment (6 s) from now.
  virtual void StartCloseTimer() = 0;

  std::function<void(const QString& json)> OnLogin;
  std::function<void()> OnClosed;
};

// The web views, made by the module in this process or by the web host
// process. The windows around them are plain widgets of the client's.
class IWebWindows {
 public:
  virtual ~IWebWindows() = default;
  // The detail window's play panel view, in `panel`.
  virtual IPlayView* CreatePlayView(QWidget* panel) = 0;
  // A view of the service's pages (the library and login windows).
  virtual IWebView* CreateWebView(QWidget* parent) = 0;
};

// Whether the web views draw without OpenGL. With the engine's GPU switched
// off (a machine without one, a virtual display) its pages are drawn in
// software anyway: Qt Quick's software renderer then puts them into their
// window like any widget, where OpenGL would only copy each frame through a
// software OpenGL and make every window with a web view an OpenGL window.
inline bool WebViewsDrawInSoftware() {
  return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--disable-gpu")) ||
         qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
}

// The module's one entry point, "ZefoWebWindows".
using TWebWindowsEntry = IWebWindows* (*)();

}  // namespace zefo
