/*
 * Fetches the service's clock with an unsigned GET and turns a successful reply's result into
 * milliseconds. It then stores the difference from local wall time through SetClockDifference.
 * RequestServerTime builds the request and handler pair and hands it to TQueryThread; a failure
 * schedules the whole exchange again on the application object.
 */
#include "net/service/ServerTime.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>

#include "net/QueryThread.h"
#include "net/WorkerRegistry.h"
#include "net/service/HeaderGet.h"
#include "net/service/JsonReply.h"
#include "net/service/NetProtocol.h"
#include "shell/CommonLog.h"
#include "shell/Delays.h"
#include "shell/ServiceConfig.h"

namespace zefo {

TServerTimeRequest::TServerTimeRequest(TNotifyEvent onFail)
    : TGetHttpData(std::move(onFail), ServiceConfig::ServiceUrl() + QLatin1String(proto::kPathSystemTime),
                   hmGet) {}

void TServerTimeRequestHandler::HandleData(const QString& data) {
  const std::optional<QJsonObject> reply = ReplyObject(data);
  // A reply that does not parse or is not a success leaves the stored difference untouched.
  if (!reply || !IsSuccessReply(*reply)) return;

  const QJsonValue result = reply->value(QLatin1String(proto::kFieldResult));
  QString resultText;
  if (result.isString()) {
    resultText = result.toString();
  } else if (result.isDouble()) {
    // A JSON number such as 1.7e12 is printed with no decimals as "1700000000000", so both forms
    // reach the same integer parse.
    resultText = QString::number(result.toDouble(), 'f', 0);
  } else {
    return;
  }
  bool ok = false;
  const qlonglong serviceMs = resultText.trimmed().toLongLong(&ok);
  if (!ok) return;

  const int64_t localSeconds = LocalWallSeconds();
  // Local seconds are set against service milliseconds; the conversion and the fit into int32 are
  // left to WrappedClockDifference.
  const int32_t difference = WrappedClockDifference(localSeconds, serviceMs);
  SetClockDifference(difference);
  LogHigh(QString::number(localSeconds));
  LogHigh(QStringLiteral("Server time: ") + resultText);
  LogHigh(QString::asprintf("Time diff: %d", difference));
}

void RequestServerTime() {
  auto onFail = [](IExecutable*) {
    QTimer::singleShot(DelayMs(TDelay::ServerTimeRetry), QCoreApplication::instance(), [] {
      // Checked when the timer fires rather than when it is set, so no new request starts once
      // shutdown has begun.
      if (!TWorkerRegistry::ShuttingDown()) RequestServerTime();
    });
  };
  auto getter = std::make_shared<TServerTimeRequest>(onFail);
  auto handler = std::make_shared<TServerTimeRequestHandler>();
  // Only failures loop; a handled reply, even one rejected above, ends the exchange.
  TQueryThread::Run(TExecutable::Create(getter, handler), false);
}

}  // namespace zefo
