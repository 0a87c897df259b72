/*
 * Checks the router's reply and passes either the push address or a failure to the receiver. Every
 * rejection ends in OnIpFail, so a set receiver hears back exactly once per reply.
 */
#include "net/push/IpHandler.h"

#include <QJsonObject>

#include "net/push/PushProtocol.h"
#include "net/service/JsonReply.h"
#include "net/service/NetProtocol.h"
#include "shell/CommonLog.h"

namespace zefo {

void TIpHandler::HandleData(const QString& data) {
  if (!Freceiver) return;
  const std::optional<QJsonObject> reply = ReplyObject(data);
  if (!reply || !IsSuccessReply(*reply)) {
    LogError(QStringLiteral("TIpHandler.HandleData: no push address in the reply"));
    Freceiver->OnIpFail();
    return;
  }
  const QJsonObject result = reply->value(QLatin1String(proto::kFieldResult)).toObject();
  const QJsonValue ip = result.value(QLatin1String(push::kFieldIp));
  const QJsonValue port = result.value(QLatin1String(push::kFieldPort));
  const int portNumber = port.toInt(0);
  // A numeric text such as "443" fails isDouble. A fractional port such as 443.5 fails the
  // comparison with portNumber, whatever toInt returns for it.
  if (!ip.isString() || ip.toString().isEmpty() || !port.isDouble() || port.toDouble() != portNumber ||
      portNumber < 1 || portNumber > 65535) {
    LogError(QStringLiteral("TIpHandler.HandleData: bad push address in the reply"));
    Freceiver->OnIpFail();
    return;
  }
  Freceiver->OnIp(ip.toString(), portNumber);
}

}  // namespace zefo
