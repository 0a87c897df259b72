// The module of the windows built on Qt WebEngine ("libzefo-web.so"): the
// client loads it when the first such window is asked for. It links the
// same shared core libraries as the client, so both use one log, one set of
// workers and one cache.

#include <QtGlobal>

#include "ui/common/ExternalCall.h"
#include "ui/common/WebWindows.h"
#include "ui/detail/Playback.h"

namespace zefo {
namespace {

class TWebWindows : public IWebWindows {
 public:
  IPlayView* CreatePlayView(QWidget* panel) override { return MakePlayView(panel); }
  IWebView* CreateWebView(QWidget* parent) override { return new TExWebBrower(parent); }
};

}  // namespace
}  // namespace zefo

extern "C" Q_DECL_EXPORT zefo::IWebWindows* ZefoWebWindows() {
  static zefo::TWebWindows windows;
  return &windows;
}
