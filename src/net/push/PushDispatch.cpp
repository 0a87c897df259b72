/*
 * Decides from a pushed JSON text which target gets it, then hands that target the whole text.
 * RoutePush only inspects the text. DispatchPushText adds the hand-over and turns a std::exception
 * from a target into Dropped.
 */
#include "net/push/PushDispatch.h"

#include <QJsonObject>
#include <exception>

#include "net/push/PushProtocol.h"
#include "net/service/JsonReply.h"
#include "net/service/NetProtocol.h"
#include "shell/CommonLog.h"

namespace zefo {

TPushRoute RoutePush(const QString& text) {
  // An empty text, which a read cycle without a message yields, is dropped without a log line.
  if (text.isEmpty()) return TPushRoute::Dropped;
  const std::optional<QJsonObject> reply = ReplyObject(text);
  if (!reply) {
    LogError(QStringLiteral("DispatchPush: message is not a JSON object, dropped"));
    return TPushRoute::Dropped;
  }
  const QJsonObject& message = *reply;
  const QJsonValue code = message.value(QLatin1String(proto::kFieldCode));
  if (!code.isDouble()) {
    LogError(QStringLiteral("DispatchPush: message without \"code\", dropped"));
    return TPushRoute::Dropped;
  }
  // A numeric code that IsSuccessReply rejects is dropped silently, unlike the malformed cases
  // above.
  if (!IsSuccessReply(message)) return TPushRoute::Dropped;
  const QJsonValue kind = message.value(QLatin1String(proto::kFieldMessage));
  if (!kind.isString()) {
    LogError(QStringLiteral("DispatchPush: message without \"message\", dropped"));
    return TPushRoute::Dropped;
  }
  const QString name = kind.toString();
  // Kinds compare without case. Any other string, including an empty one, goes to the follow list.
  if (name.compare(QLatin1String(push::kKindRecommend), Qt::CaseInsensitive) == 0)
    return TPushRoute::Recommend;
  if (name.compare(QLatin1String(push::kKindWish), Qt::CaseInsensitive) == 0) return TPushRoute::Wish;
  return TPushRoute::FollowList;
}

TPushRoute DispatchPushText(const QString& text, const TPushTargets& targets) {
  const TPushRoute route = RoutePush(text);
  try {
    switch (route) {
      case TPushRoute::Dropped:
        break;
      case TPushRoute::Recommend:
        // An unset target still returns the route, not Dropped; only a thrown std::exception turns
        // the result into Dropped.
        if (targets.recommend) targets.recommend->HandleData(text);
        break;
      case TPushRoute::Wish:
        if (targets.wish) targets.wish->HandleData(text);
        break;
      case TPushRoute::FollowList:
        if (targets.followList) targets.followList->MergePushed(text);
        break;
    }
  } catch (const std::exception& e) {
    // A broken message must not take the connection down with it.
    LogError(QStringLiteral("DispatchPush: message dropped: ") + QString::fromUtf8(e.what()));
    return TPushRoute::Dropped;
  }
  return route;
}

}  // namespace zefo
