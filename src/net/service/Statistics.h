#pragma once
// Usage reports: signed form posts to "/behavior", sent and forgotten.

#include "net/service/HeaderGet.h"

namespace zefo {

// The base report: its form starts with "softVersion".
class TStatistics : public THeaderGet {
 public:
  TStatistics(TNotifyEvent onFail, const QString& userName);
  QString ClassName() const override { return QStringLiteral("TStatistics"); }
};

// Whether autorun is switched on and whether this run came from it.
class TAutoRunStat : public TStatistics {
 public:
  TAutoRunStat(TNotifyEvent onFail, const QString& userName, bool autoRunSet, bool autoRunEffective);
  QString ClassName() const override { return QStringLiteral("TAutoRunStat"); }
};

class THeartBeat : public TStatistics {
 public:
  THeartBeat(TNotifyEvent onFail, const QString& userName);
  QString ClassName() const override { return QStringLiteral("THeartBeat"); }
};

// The uninstall survey: the bit mask of reasons and the suggestion text.
class TUninstallStat : public TStatistics {
 public:
  TUninstallStat(TNotifyEvent onFail, const QString& userName, int resCode, const QString& advice);
  QString ClassName() const override { return QStringLiteral("TUninstallStat"); }
};

}  // namespace zefo
