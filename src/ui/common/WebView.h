#pragma once
// A web view as the windows that embed one see it: the library and login
// windows show the service's pages in one. The view is made by a factory,
// either in this process (Qt WebEngine, from the web windows' module) or in
// the web host process and shown inside a widget of the window's.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace zefo {

class TExWebBrower;

using TStrCallBack = std::function<void(const QString&)>;
using TVoidCallBack = std::function<void()>;

class IWebView {
 public:
  virtual ~IWebView() = default;
  // The widget to place in the window; deleting it deletes the view.
  virtual QWidget* Widget() = 0;
  virtual void Load(const QUrl& url) = 0;
  // Scroll bars for the documents loaded from now on (none by default).
  virtual void SetShowScroll(bool show) = 0;
  // A header sent with every request to the service's origin from now on
  // (the pages' own navigations, forms and resources too), never with one
  // to another origin.
  virtual void SetServiceHeader(const QByteArray& name, const QByteArray& value) = 0;
  // The engine's view when it lives in this process (tests reach the page
  // through it), else null.
  virtual TExWebBrower* Browser() = 0;

  // What the service's pages call through `window.external`, as set when a
  // document begins.
  TStrCallBack OnFollowResource;
  TStrCallBack OnObtainUser;
  TStrCallBack OnNoFollow;
  TStrCallBack OnMakeWish;
  TVoidCallBack OnExternalClose;
  // The address of the page shown changed.
  std::function<void(const QUrl& url)> OnPageChanged;
};

// Makes a view as a child of `parent`; null when no view can be made (the
// web windows' module missing).
using TMakeWebView = std::function<IWebView*(QWidget* parent)>;

}  // namespace zefo
