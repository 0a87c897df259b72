#include "session/LoginResult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zefo {
namespace {

bool HasControl(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

std::optional<TLoginResult> Fail(QString* error, const char* why) {
  if (error) *error = QLatin1String(why);
  return std::nullopt;
}

}  // namespace

std::optional<TLoginResult> ParseLoginResult(const QString& json, QString* error) {
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
  if (!doc.isObject()) return Fail(error, "not a JSON object");
  const QJsonValue users = doc.object().value(QLatin1String("user"));
  if (!users.isArray() || users.toArray().isEmpty()) return Fail(error, "no \"user\"");
  if (!users.toArray().first().isObject()) return Fail(error, "\"user\" holds no object");
  const QJsonObject user = users.toArray().first().toObject();

  TLoginResult r;
  const QJsonValue name = user.value(QLatin1String("name")), idstr = user.value(QLatin1String("idstr"));
  if (!name.isString() || !idstr.isString() || idstr.toString().isEmpty())
    return Fail(error, "\"name\" or \"idstr\" missing or not text");
  r.name = name.toString();
  r.idstr = idstr.toString();
  const QJsonValue bind = user.value(QLatin1String("Bind"));
  if (!bind.isUndefined() && !bind.isBool()) return Fail(error, "\"Bind\" not true or false");
  r.bind = bind.toBool();
  if (r.bind) {
    const QJsonValue nickname = user.value(QLatin1String("nickname"));
    if (!nickname.isString() || nickname.toString().isEmpty())
      return Fail(error, "a bound account without \"nickname\"");
    r.nickname = nickname.toString();
  }
  if (HasControl(r.idstr) || HasControl(r.nickname))
    return Fail(error, "control characters in an id or login name");
  const QJsonValue large = user.value(QLatin1String("avatar_large"));
  const QJsonValue profile = user.value(QLatin1String("profileImageUrl"));
  r.avatarUrl = large.isString() ? large.toString() : profile.toString();
  return r;
}

QString ShortenedName(const QString& name, int keep) {
  return name.size() <= keep ? name : name.left(keep) + QChar(0x2026);
}

QString LoginResultSummary(const TLoginResult& result) {
  if (!result.bind) return QStringLiteral("not bound yet");
  return QStringLiteral("bound to the login name %1").arg(ShortenedName(result.nickname));
}

}  // namespace zefo
