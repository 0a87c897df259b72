/*
 * Starts a single-shot timer as soon as it is made; on timeout it runs the event, if any, and then
 * schedules its own deletion.
 */
#include "session/DelayTimer.h"

namespace zefo {

TDelayTimer* TDelayTimer::Create(int delayMs, QObject* parent, std::function<void()> event) {
  return new TDelayTimer(delayMs, parent, std::move(event));
}

TDelayTimer::TDelayTimer(int delayMs, QObject* parent, std::function<void()> event)
    : QTimer(parent), FEvent(std::move(event)) {
  setSingleShot(true);
  setInterval(delayMs);
  connect(this, &QTimer::timeout, this, [this] {
    stop();
    if (FEvent) FEvent();
    deleteLater();
  });
  start();
}

}  // namespace zefo
