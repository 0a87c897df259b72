/*
 * Maps each TDelay to a fixed number of milliseconds in RealDelayMs, and DelayMs scales that by
 * one process-wide factor. The factor is read from ZEFO_DELAY_SCALE the first time it is needed
 * and can later be replaced through SetDelayScaleForTesting.
 */
#include "shell/Delays.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cmath>

namespace zefo {
namespace {

double InitialScale() {
  bool ok = false;
  const double v = qEnvironmentVariable("ZEFO_DELAY_SCALE").toDouble(&ok);
  // A missing, unparsable, zero or negative setting means the real delays, 1.0.
  return ok && v > 0 ? v : 1.0;
}

std::atomic<double>& Scale() {
  // Created on first use, so the environment is read at that moment. It is atomic because timers
  // on any thread may read it while a test stores a new one.
  static std::atomic<double> scale(InitialScale());
  return scale;
}

}  // namespace

int RealDelayMs(TDelay delay) {
  switch (delay) {
    case TDelay::ServerTimeRetry:
      return 5000;
    case TDelay::VersionRetry:
      return 3000;
    case TDelay::FollowListRetry:
      return 3000;
    case TDelay::PushAddressRetry:
      return 5000;
    case TDelay::PushReconnect:
      return 3000;
    case TDelay::PushLengthWait:
      return 30000;
    case TDelay::PushPayloadWait:
      return 1000;
    case TDelay::PopupRetry:
      return 10000;
    case TDelay::FoldTick:
      return 20;
    case TDelay::PointerTest:
      return 1000;
    case TDelay::PlayerExtract:
      return 1000;
    case TDelay::RelativeTimeRefresh:
      return 5 * 60 * 1000;
    case TDelay::StatisticsFirst:
      return 60 * 1000;
    case TDelay::HeartBeat:
      return 2 * 60 * 60 * 1000;
    case TDelay::VersionRecheckFirst:
      return 60 * 60 * 1000;
    case TDelay::ScrollRepeat:
      return 200;
    case TDelay::CacheBusyWait:
      return 2000;
    case TDelay::LoginClose:
      return 6000;
    case TDelay::UninstallReclose:
      return 1000;
    case TDelay::UninstallStatWait:
      return 10000;
    case TDelay::InstallerPause:
      return 1500;
    case TDelay::WebHostQuiet:
      return 60 * 1000;
    case TDelay::SeenStore:
      return 100;
    case TDelay::NotifyRetry:
      return 5 * 60 * 1000;
  }
  // Reached only for a value outside the enumerators.
  return 0;
}

int DelayMs(TDelay delay) {
  const int real = RealDelayMs(delay);
  if (real <= 0) return real;
  const double scaled = std::round(real * Scale().load());
  // Example: FoldTick's 20 ms at scale 0.001 rounds to 0 and is raised to 1 ms; HeartBeat becomes
  // 7200 ms.
  return scaled < 1 ? 1 : static_cast<int>(scaled);
}

void SetDelayScaleForTesting(double scale) { Scale().store(scale > 0 ? scale : 1.0); }
double DelayScale() { return Scale().load(); }

}  // namespace zefo
