#pragma once
// The usage statistics of a run: the start statistic a minute after start,
// then a heartbeat every two hours.

#include <QObject>
#include <functional>

class QTimer;

namespace zefo {

class TConfig;

class TUsageReporter : public QObject {
  Q_OBJECT
 public:
  // startedByAutostart: the "-autostart" switch came first.
  TUsageReporter(const TConfig& config, std::function<QString()> loginName, bool startedByAutostart,
                 QObject* parent);

  void TimerStatTimer();
  void TimerHeartBeatStatTimer();

 private:
  const TConfig& FCfg;
  const std::function<QString()> FLoginName;
  const bool FStartedByAutostart;
  QTimer* TimerStat;
  QTimer* TimerHeartBeatStat;
};

}  // namespace zefo
