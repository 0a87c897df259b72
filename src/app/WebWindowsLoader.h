#pragma once
// Loads the web windows' module next to the executable on first use.

namespace zefo {

class IWebWindows;

// The module's windows; null (and logged once) when it cannot be loaded. A
// load in progress on the preloading thread is waited for.
IWebWindows* LoadWebWindows();

// Loads the module on a thread of its own, once, so that the first play
// does not wait for it; shutdown waits for that thread.
void PreloadWebWindows();

}  // namespace zefo
