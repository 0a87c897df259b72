#pragma once
// Every timer and retry delay of the client, in one place. Tests shorten
// them with SetDelayScaleForTesting (or ZEFO_DELAY_SCALE in a child process)
// so they never sleep through the real delays.

namespace zefo {

enum class TDelay {
  ServerTimeRetry,      // 5 s
  VersionRetry,         // 3 s
  FollowListRetry,      // 3 s
  PushAddressRetry,     // 5 s
  PushReconnect,        // 3 s
  PushLengthWait,       // 30 s, each length byte
  PushPayloadWait,      // 1 s, each payload read
  PopupRetry,           // 10 s
  FoldTick,             // 20 ms
  PointerTest,          // 1 s
  PlayerExtract,        // 1 s
  RelativeTimeRefresh,  // 5 min
  StatisticsFirst,      // 1 min
  HeartBeat,            // 2 h
  VersionRecheckFirst,  // 1 h
  ScrollRepeat,         // 200 ms, a held scroll-bar button
  CacheBusyWait,        // 2 s, how long a locked cache file is waited for
  LoginClose,           // 6 s, the login window after a login result
  UninstallReclose,     // 1 s
  UninstallStatWait,    // 10 s, how long the survey waits for the service before the uninstall goes on
  InstallerPause,       // 1.5 s
  WebHostQuiet,         // 1 min, the web host process without a view before it is ended
  SeenStore,            // 100 ms, the told counts written after a change is on screen
  NotifyRetry,          // 5 min, the desktop's notification service asked again after it failed
};

// The delay in milliseconds, scaled for tests (never below 1 ms when the
// real delay is positive).
int DelayMs(TDelay delay);
int RealDelayMs(TDelay delay);

// 1.0 in the product; e.g. 0.001 in tests.
void SetDelayScaleForTesting(double scale);
double DelayScale();

}  // namespace zefo
