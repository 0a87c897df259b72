#pragma once
// A one-shot timer that runs its event once and frees itself; every retry of
// a failed start-up request goes through it.

#include <QTimer>
#include <functional>

namespace zefo {

class TDelayTimer : public QTimer {
  Q_OBJECT
 public:
  // Runs event after delayMs; owned by (and dropped with) parent.
  static TDelayTimer* Create(int delayMs, QObject* parent, std::function<void()> event);

 private:
  TDelayTimer(int delayMs, QObject* parent, std::function<void()> event);
  std::function<void()> FEvent;
};

}  // namespace zefo
