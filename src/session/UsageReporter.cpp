/*
 * Reports a run's usage to the service. The constructor arms a start timer, whose handler sends
 * the start statistic (login name, run-on-startup setting, autostart flag) and then hands over to
 * the repeating heartbeat timer.
 */
#include "session/UsageReporter.h"

#include <QTimer>

#include "net/QueryThread.h"
#include "net/service/Statistics.h"
#include "shell/Config.h"
#include "shell/Delays.h"

namespace zefo {

// loginName is called at each send, so every request carries the name current at that moment.
TUsageReporter::TUsageReporter(const TConfig& config, std::function<QString()> loginName,
                               bool startedByAutostart, QObject* parent)
    : QObject(parent),
      FCfg(config),
      FLoginName(std::move(loginName)),
      FStartedByAutostart(startedByAutostart) {
  TimerStat = new QTimer(this);
  TimerStat->setInterval(DelayMs(TDelay::StatisticsFirst));
  connect(TimerStat, &QTimer::timeout, this, &TUsageReporter::TimerStatTimer);
  TimerStat->start();
  TimerHeartBeatStat = new QTimer(this);
  TimerHeartBeatStat->setInterval(DelayMs(TDelay::HeartBeat));
  connect(TimerHeartBeatStat, &QTimer::timeout, this, &TUsageReporter::TimerHeartBeatStatTimer);
}

void TUsageReporter::TimerStatTimer() {
  RunRequest(this,
             std::make_shared<TAutoRunStat>(nullptr, FLoginName(), FCfg.RunOnStartup(), FStartedByAutostart));
  TimerStat->stop();
  // The first heartbeat goes out with the start statistic; later ones follow at the heartbeat
  // interval.
  TimerHeartBeatStatTimer();
  TimerHeartBeatStat->start();
}

void TUsageReporter::TimerHeartBeatStatTimer() {
  RunRequest(this, std::make_shared<THeartBeat>(nullptr, FLoginName()));
}

}  // namespace zefo
