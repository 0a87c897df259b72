#include "data/T_JSON2Resources.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

#include "net/service/JsonReply.h"
#include "net/service/NetProtocol.h"
#include "shell/CommonLog.h"

namespace zefo {

namespace {

// The service's "更新至 N" status, rewritten with the current episode.
const QString kUpdatedToPrefix = QStringLiteral("更新至");
const char* const kUpdatedToFormat = "更新至 %d";
const QString kNotReleasedMark = QStringLiteral("上映");
// Below this a "current episode" is an episode number, not a date.
constexpr int kFirstDateEpisode = 1999;

// A JSON number or a text holding one, rounded; anything else (or a value
// outside 32 bits) ends the list.
int32_t JsonInteger(const QJsonObject& obj, const char* name) {
  const QJsonValue value = obj.value(QLatin1String(name));
  double d = 0;
  bool ok = false;
  if (value.isDouble()) {
    d = value.toDouble();
    ok = true;
  } else if (value.isString()) {
    d = value.toString().trimmed().toDouble(&ok);
  }
  if (ok) d = std::round(d);
  if (!ok || !std::isfinite(d) || d < std::numeric_limits<int32_t>::min() ||
      d > std::numeric_limits<int32_t>::max())
    throw EResourceListError(std::string("member \"") + name + "\" is not an integer");
  return static_cast<int32_t>(d);
}

QString RequiredText(const QJsonObject& obj, const char* name) {
  const auto it = obj.constFind(QLatin1String(name));
  if (it == obj.constEnd()) throw EResourceListError(std::string("member \"") + name + "\" is missing");
  return JsonText(it.value());
}

QString OptionalText(const QJsonObject& obj, const char* name) {
  return JsonText(obj.value(QLatin1String(name)));
}

bool HasMember(const QJsonObject& obj, const char* name) { return obj.contains(QLatin1String(name)); }

TResourceCategory CategoryOfCode(int code, TResourceCategory fallback) {
  switch (code) {
    case 1:
      return rc_EpisodeShow;
    case 2:
      return rc_CartoonShow;
    case 3:
      return rc_VarietyShow;
    case 4:
      return rc_PersonalShow;
    default:
      return fallback;
  }
}

QString LastPlayedEpisode(const QJsonObject& obj) {
  // A malformed progress leaves the field empty; it never ends the list.
  if (HasMember(obj, "lastPlayProgress")) {
    const QJsonValue progress = obj.value(QLatin1String("lastPlayProgress"));
    if (!progress.isObject()) return {};
    return OptionalText(progress.toObject(), "episode");
  }
  return OptionalText(obj, "lastedEpisode");
}

}  // namespace

namespace {

std::optional<QJsonArray> ResultArray(const QJsonObject& reply) {
  const QJsonValue result = reply.value(QLatin1String(proto::kFieldResult));
  if (!result.isArray()) return std::nullopt;
  return result.toArray();
}

}  // namespace

std::optional<QJsonArray> ResourceListArray(const QString& text) {
  const std::optional<QJsonObject> reply = ReplyObject(text);
  return reply ? ResultArray(*reply) : std::nullopt;
}

TListReply ReadListReply(const QString& text) {
  LogMedium(QStringLiteral("TJSON2Resources.HandleJSON =>"));
  LogLow(text);
  const std::optional<QJsonObject> reply = ReplyObject(text);
  if (!reply || !IsSuccessReply(*reply)) {
    LogError(QStringLiteral("TJSON2Resources.HandleJSON: the service refused (%1)")
                 .arg(reply ? QStringLiteral("code %1, \"%2\"")
                                  .arg(JsonText(reply->value(QLatin1String(proto::kFieldCode))),
                                       reply->value(QLatin1String(proto::kFieldMessage)).toString().left(200))
                            : QStringLiteral("not a JSON object")));
    return {TListReplyKind::Refused, nullptr};
  }
  const std::optional<QJsonArray> array = ResultArray(*reply);
  if (!array) {
    LogError(QStringLiteral("TJSON2Resources.HandleJSON: no resource list in the text"));
    return {TListReplyKind::Faulty, nullptr};
  }
  auto list = std::make_shared<TJSON2Resources>();
  try {
    list->AddArray(*array);
  } catch (const EResourceListError& e) {
    LogError(QStringLiteral("TJSON2Resources.HandleJSON: %1").arg(QString::fromStdString(e.what())));
    return {TListReplyKind::Faulty, nullptr};
  }
  return {TListReplyKind::List, std::move(list)};
}

IResourceInfoPtr ResourceFromJSON(const QJsonObject& obj, int& categoryCode) {
  auto info = std::make_shared<TResourceInfo>();
  if (HasMember(obj, "rid")) {
    info->FdwResID = OptionalText(obj, "rid");
  } else if (HasMember(obj, "id")) {
    info->FdwResID = OptionalText(obj, "id");
  } else {
    LogError(QStringLiteral("Failed get \"id\" from jsobj: ") +
             QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)));
    return nullptr;
  }
  // An id is a key in the cache and in file names: one with a NUL would come
  // back from either cut short, as another resource's id.
  if (info->FdwResID.contains(QChar(0))) {
    LogError(QStringLiteral("Refused resource id with a NUL character: ") + info->FdwResID.left(64));
    return nullptr;
  }
  if (HasMember(obj, "resourceInfoCategory")) categoryCode = JsonInteger(obj, "resourceInfoCategory");
  if (HasMember(obj, "category")) categoryCode = JsonInteger(obj, "category");
  info->FCategory = CategoryOfCode(categoryCode, info->FCategory);

  info->FstrResName = RequiredText(obj, "resName");
  info->FdwTotalepisode = HasMember(obj, "totalEpisode") ? JsonInteger(obj, "totalEpisode") : -1;
  const bool hasCurrent = HasMember(obj, "currentEpisode");
  info->FdwCurentepisode = hasCurrent ? JsonInteger(obj, "currentEpisode") : 0;
  info->FstrUpdateTime = RequiredText(obj, "updateTime");
  info->FstrPoster = RequiredText(obj, "placard");
  info->FstrSummary = OptionalText(obj, "summary");
  info->FstrStatus = OptionalText(obj, "status");
  info->FnYear = OptionalText(obj, "year");
  info->FUpdateCount = HasMember(obj, "updateCount") ? JsonInteger(obj, "updateCount") : 0;
  info->FRegion = OptionalText(obj, "madeinlist");
  info->FClass = OptionalText(obj, "playstype");
  info->FLastPlayedEp = LastPlayedEpisode(obj);

  // A show that counts episodes rather than dates.
  if (hasCurrent && info->FdwCurentepisode < kFirstDateEpisode &&
      (info->FCategory == rc_VarietyShow || info->FCategory == rc_PersonalShow))
    info->FCategory = rc_EpisodeShow;

  if (info->FstrStatus.startsWith(kUpdatedToPrefix, Qt::CaseInsensitive))
    info->FstrStatus = QString::asprintf(kUpdatedToFormat, int(info->FdwCurentepisode));
  info->FPlayStatus = info->FstrStatus.contains(kNotReleasedMark) ? psNotReleased : psUpdating;
  return info;
}

void ConvertResourceArray(const QJsonArray& array, const std::function<void(const IResourceInfoPtr&)>& sink) {
  int categoryCode = 0;
  for (const QJsonValue& element : array) {
    if (!element.isObject()) continue;
    if (IResourceInfoPtr info = ResourceFromJSON(element.toObject(), categoryCode)) sink(info);
  }
}

TJSON2Resources::TJSON2Resources(const QString& text) { HandleJSON(text); }

ICollection& TJSON2Resources::HandleJSON(const QString& text) {
  LogMedium(QStringLiteral("TJSON2Resources.HandleJSON =>"));
  LogLow(text);
  const std::optional<QJsonArray> array = ResourceListArray(text);
  FHadList = array.has_value();
  if (array) AddArray(*array);
  return *this;
}

void TJSON2Resources::AddArray(const QJsonArray& array) {
  ConvertResourceArray(array, [this](const IResourceInfoPtr& info) { Add(info->GetResID(), info); });
}

std::shared_ptr<TJSON2Resources> TJSON2Resources::FromJSON(const QString& text) {
  try {
    auto list = std::make_shared<TJSON2Resources>(text);
    if (list->HadList()) return list;
    LogError(QStringLiteral("TJSON2Resources.HandleJSON: no resource list in the text"));
    return nullptr;
  } catch (const EResourceListError& e) {
    LogError(QStringLiteral("TJSON2Resources.HandleJSON: %1").arg(QString::fromStdString(e.what())));
    return nullptr;
  }
}

}  // namespace zefo
