/*
 * Builds the usage reports as form fields appended to Source(). TStatistics's constructor runs
 * first and adds softVersion, then each subclass appends a code field and its own values. The
 * order of fields is therefore always softVersion, then code, then behavior and result where
 * present.
 */
#include "net/service/Statistics.h"

#include "net/service/NetProtocol.h"
#include "shell/Defines.h"
#include "shell/ServiceConfig.h"

namespace zefo {
namespace {

// Booleans travel as "1" or "0".
QString Flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
// CodeField(7) gives "code=7".
QString CodeField(int code) { return QStringLiteral("code=") + QString::number(code); }

}  // namespace

TStatistics::TStatistics(TNotifyEvent onFail, const QString& userName)
    : THeaderGet(std::move(onFail), userName,
                 ServiceConfig::ServiceUrl() + QLatin1String(proto::kPathBehavior), hmPost) {
  Source() << QStringLiteral("softVersion=") + GetProductVersion();
}

TAutoRunStat::TAutoRunStat(TNotifyEvent onFail, const QString& userName, bool autoRunSet,
                           bool autoRunEffective)
    : TStatistics(std::move(onFail), userName) {
  Source() << CodeField(proto::kStatAutoRun) << QStringLiteral("behavior=") + Flag(autoRunSet)
           << QStringLiteral("result=") + Flag(autoRunEffective);
}

THeartBeat::THeartBeat(TNotifyEvent onFail, const QString& userName)
    : TStatistics(std::move(onFail), userName) {
  // A heartbeat carries nothing beyond the version and its code.
  Source() << CodeField(proto::kStatHeartBeat);
}

TUninstallStat::TUninstallStat(TNotifyEvent onFail, const QString& userName, int resCode,
                               const QString& advice)
    : TStatistics(std::move(onFail), userName) {
  // resCode goes in as a decimal number, and advice is appended exactly as it came in.
  Source() << CodeField(proto::kStatUninstall) << QStringLiteral("behavior=") + QString::number(resCode)
           << QStringLiteral("result=") + advice;
}

}  // namespace zefo
