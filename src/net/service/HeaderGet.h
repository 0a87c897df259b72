#pragma once
// Signed requests: identity headers plus a token over them and a time stamp
// corrected by the clock difference learned from the service.

#include <QDateTime>
#include <cstdint>

#include "net/GetHttpData.h"

namespace zefo {

// Local clock minus service clock in ms; read by workers, written on the
// main thread.
int32_t ClockDifference();
void SetClockDifference(int32_t value);

// Whole seconds of the local wall clock counted as if it were UTC.
int64_t LocalWallSeconds(const QDateTime& localNow = QDateTime::currentDateTime());
// The "time" header for a local stamp: L * 1000 - D in 64-bit arithmetic.
int64_t SignedTimeStamp(int64_t localSeconds, int32_t difference);
// D = L * 1000 - S with both operands cut to 32 bits and the result wrapped.
int32_t WrappedClockDifference(int64_t localSeconds, int64_t serviceMs);

// MD5 of salt + name + channel + machine + name + time, 32 uppercase hex
// digits.
QString MakeToken(const QString& salt, const QString& name, const QString& channel, const QString& machine,
                  int64_t time);

class THeaderGet : public TGetHttpData {
 public:
  THeaderGet(TNotifyEvent onFail, QString userName, QString url, THTTPMethod method,
             QString channel = QString(), QString machineCode = QString());
  QString ClassName() const override { return QStringLiteral("THeaderGet"); }

  QString Name() const { return FName; }

 protected:
  // Adds the seven headers; the time stamp is taken now, when the request is
  // about to be sent.
  void OnHeader(THttpClient& client) override;

 private:
  QString FName;
  QString FChannel;
  QString FMachine;
};

}  // namespace zefo
