/*
 * Builds the signed identity headers for service requests. The clock difference learned from the
 * service is kept in one atomic, and OnHeader turns it into the time stamp. That stamp is the
 * local wall seconds × 1000 minus the difference, and an uppercase MD5 token over the identity
 * parts and the stamp goes with it.
 */
#include "net/service/HeaderGet.h"

#include <QCryptographicHash>
#include <atomic>

#include "net/service/NetProtocol.h"
#include "shell/ServiceConfig.h"

namespace zefo {
namespace {

// Atomic because worker threads read it while the main thread writes it.
std::atomic<int32_t> g_clockDifference{proto::kInitialClockDifference};

}  // namespace

int32_t ClockDifference() { return g_clockDifference.load(); }
void SetClockDifference(int32_t value) { g_clockDifference.store(value); }

int64_t LocalWallSeconds(const QDateTime& localNow) {
  // The local date and time are re-labelled as UTC, so the count includes the local offset: 08:00
  // local at UTC+8 counts as 08:00 UTC.
  const QDateTime asUtc(localNow.date(), localNow.time(), Qt::UTC);
  return asUtc.toSecsSinceEpoch();
}

int64_t SignedTimeStamp(int64_t localSeconds, int32_t difference) {
  // With 5 local seconds and difference 1000, the stamp is 5000 − 1000 = 4000.
  return localSeconds * 1000 - static_cast<int64_t>(difference);
}

int32_t WrappedClockDifference(int64_t localSeconds, int64_t serviceMs) {
  // Only the low 32 bits take part. Local ms 2^32 + 10 against service 5 gives 10 − 5 = 5.
  const auto local = static_cast<uint32_t>(static_cast<uint64_t>(localSeconds * 1000));
  const auto service = static_cast<uint32_t>(static_cast<uint64_t>(serviceMs));
  return static_cast<int32_t>(local - service);
}

QString MakeToken(const QString& salt, const QString& name, const QString& channel, const QString& machine,
                  int64_t time) {
  // The name appears twice. S, N, C, M and time 42 hash "SNCMN42".
  const QString text = salt + name + channel + machine + name + QString::number(time);
  // The parts are ASCII, one byte each; UTF-8 keeps that and gives any other
  // character a defined form.
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

THeaderGet::THeaderGet(TNotifyEvent onFail, QString userName, QString url, THTTPMethod method,
                       QString channel, QString machineCode)
    : TGetHttpData(std::move(onFail), std::move(url), method),
      FName(std::move(userName)),
      FChannel(std::move(channel)),
      FMachine(std::move(machineCode)) {}

void THeaderGet::OnHeader(THttpClient& client) {
  const int64_t time = SignedTimeStamp(LocalWallSeconds(), ClockDifference());
  const QString token = MakeToken(ServiceConfig::TokenSalt(), FName, FChannel, FMachine, time);
  client.AddHeader(proto::kHeaderUserName, FName.toUtf8());
  client.AddHeader(proto::kHeaderChannel, FChannel.toUtf8());
  client.AddHeader(proto::kHeaderMachine, FMachine.toUtf8());
  // The json and service headers also carry the user name.
  client.AddHeader(proto::kHeaderJson, FName.toUtf8());
  client.AddHeader(proto::kHeaderService, FName.toUtf8());
  client.AddHeader(proto::kHeaderTime, QByteArray::number(static_cast<qlonglong>(time)));
  client.AddHeader(proto::kHeaderToken, token.toLatin1());
}

}  // namespace zefo
