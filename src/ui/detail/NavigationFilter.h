#pragma once
// What the play panel's view does with an address it is about to load.

#include <QString>

namespace zefo {

enum class TNavigation {
  Pass,         // load it, the shown address unchanged
  ShowAddress,  // load it and show it as the current address
  Cancel        // do not load it
};

// topFrame: the navigation is the view's own, not a frame's. playPage: the
// file address of the local play page, the one file the view may load.
TNavigation BeforeNavigate(const QString& url, bool topFrame, const QString& playPage);

}  // namespace zefo
