#pragma once
// Loads the web windows' module next to the executable on first use.

namespace zefo {

class IWebWindows;

// The module's windows; null (and logged once) when it cannot be loaded.
IWebWindows* LoadWebWindows();

}  // namespace zefo
