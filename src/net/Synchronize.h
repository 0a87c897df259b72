#pragma once
// The one hand-over from worker threads to the main thread. A worker posts
// the call to the main thread and waits until it has run; on the main thread
// the call runs at once. After ShutdownSynchronize no call runs any more and
// every waiting worker is released, so nothing reaches windows that are gone.

#include <functional>

namespace zefo {

// Must be called once on the main thread (after the application object
// exists) before any worker hands over. Calling it again re-arms a
// shut-down hand-over (tests).
void InitSynchronize();

// True when fn ran; false when the hand-over was shut down before it could.
[[nodiscard]] bool Synchronize(const std::function<void()>& fn);

// Main thread: refuse further calls and release every waiting worker.
void ShutdownSynchronize();
bool SynchronizeShutDown();
// Workers waiting for their call to run on the main thread.
int SynchronizeWaiting();

bool IsMainThread();

}  // namespace zefo
