// The fuzzer writes no log: the entry points of CommonLog do nothing here.

#include "CommonLog.h"

namespace zefo {

void LogError(const QString&) {}
void LogHigh(const QString&) {}
void LogMedium(const QString&) {}
void LogLow(const QString&) {}

}  // namespace zefo
