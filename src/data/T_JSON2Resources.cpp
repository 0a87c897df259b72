/*
 * Parses the service's resource-list reply with simdjson into TResourceInfo records, giving each
 * member the same text that Qt's JSON parser would. ParseResourceList reads code, message and
 * result from the top object, then builds one record per object in the result array, carrying the
 * category code from one object to the next. An EResourceListError thrown while reading a record
 * ends the list as Faulty and keeps the records before it. ReadListReply and TJSON2Resources turn
 * that outcome into a refused, faulty or usable collection and log the reason.
 */
#include "data/T_JSON2Resources.h"

#include <simdjson.h>

#include <QJsonDocument>
#include <cmath>
#include <limits>
#include <string_view>

#include "net/service/JsonReply.h"
#include "net/service/NetProtocol.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"

namespace zefo {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The service's "更新至 N" status, rewritten with the current episode.
const QString kUpdatedToPrefix = QStringLiteral("更新至");
// A status containing this mark, after the episode rewrite, makes the record psNotReleased; any
// other status gives psUpdating.
const QString kNotReleasedMark = QStringLiteral("上映");
// Below this a "current episode" is an episode number, not a date.
constexpr int kFirstDateEpisode = 1999;

// A string_view is not NUL-terminated, so its length is passed explicitly.
QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Qt's compact form of JSON text (object keys sorted).
QString Compact(const std::string& json) {
  // The text round-trips through Qt so that key order and number forms match what code reading the
  // same reply with Qt's parser would produce.
  return QString::fromUtf8(
      QJsonDocument::fromJson(QByteArray::fromStdString(json)).toJson(QJsonDocument::Compact));
}

// A member as text, exactly as JsonText gives it for the same member read
// by Qt's parser (numbers through a double; arrays and objects as Qt's
// compact form, keys sorted).
QString Text(element value) {
  // Integers are read through get_double, so a large 64-bit value loses precision exactly as a Qt
  // double would. A JSON null gives empty text, the same as an absent member in Optional.
  switch (value.type()) {
    case element_type::STRING:
      return Utf8(value.get_string().value_unsafe());
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
      return JsonText(QJsonValue(value.get_double().value_unsafe()));
    case element_type::BOOL:
      return value.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    case element_type::ARRAY:
    case element_type::OBJECT:
      return Compact(simdjson::minify(value));
    case element_type::NULL_VALUE:
      return {};
  }
  return {};
}

// A JSON number or a text holding one, rounded; anything else (or a value
// outside 32 bits) ends the list.
int32_t Integer(element value, const char* name) {
  // For example, the string " 12.6 " trims and rounds to 13. A bool or object leaves ok false and
  // throws, and 3e10 is above the int32 maximum and throws too.
  double d = 0;
  bool ok = false;
  if (value.is_number()) {
    d = value.get_double().value_unsafe();
    ok = true;
  } else if (value.is_string()) {
    d = Utf8(value.get_string().value_unsafe()).trimmed().toDouble(&ok);
  }
  if (ok) d = std::round(d);
  if (!ok || !std::isfinite(d) || d < std::numeric_limits<int32_t>::min() ||
      d > std::numeric_limits<int32_t>::max())
    throw EResourceListError(std::string("member \"") + name + "\" is not an integer");
  return static_cast<int32_t>(d);
}

// Any code outside 1..4, including the initial 0, keeps the fallback, which is the record's
// current category.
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

// The members of one resource object, read in one pass; a member given
// twice counts with its last value, as with Qt's parser.
struct TMembers {
  enum TName {
    Rid,
    Id,
    ResourceInfoCategory,
    Category,
    ResName,
    TotalEpisode,
    CurrentEpisode,
    UpdateTime,
    Placard,
    Summary,
    Status,
    Year,
    UpdateCount,
    MadeIn,
    PlaysType,
    LastPlayProgress,
    LastedEpisode,
    Count
  };
  element value[Count];
  // Separates an absent member from a default-constructed element.
  bool present[Count] = {};

  explicit TMembers(simdjson::dom::object obj) {
    static const std::pair<std::string_view, TName> kNames[] = {
        {"rid", Rid},
        {"id", Id},
        {"resourceInfoCategory", ResourceInfoCategory},
        {"category", Category},
        {"resName", ResName},
        {"totalEpisode", TotalEpisode},
        {"currentEpisode", CurrentEpisode},
        {"updateTime", UpdateTime},
        {"placard", Placard},
        {"summary", Summary},
        {"status", Status},
        {"year", Year},
        {"updateCount", UpdateCount},
        {"madeinlist", MadeIn},
        {"playstype", PlaysType},
        {"lastPlayProgress", LastPlayProgress},
        {"lastedEpisode", LastedEpisode},
    };
    // Each member is compared with every name; unknown keys are ignored, and a repeated key
    // overwrites the earlier value.
    for (const auto field : obj)
      for (const auto& [key, name] : kNames)
        if (field.key == key) {
          value[name] = field.value;
          present[name] = true;
          break;
        }
  }
  bool Has(TName name) const { return present[name]; }
  QString Optional(TName name) const { return present[name] ? Text(value[name]) : QString(); }
  QString Required(TName name, const char* text) const {
    // A present member whose value is null passes and gives empty text; only an absent one throws
    // and ends the list.
    if (!present[name]) throw EResourceListError(std::string("member \"") + text + "\" is missing");
    return Text(value[name]);
  }
};

QString Episode(element progress) {
  // A malformed progress leaves the field empty; it never ends the list.
  simdjson::dom::object members;
  // A progress that is not an object gives an empty episode. Inside one, the last "episode" member
  // wins.
  if (progress.get_object().get(members) != simdjson::SUCCESS) return {};
  QString episode;
  for (const auto field : members)
    if (field.key == "episode") episode = Text(field.value);
  return episode;
}

// One resource object; null for an object without a readable id (logged);
// throws EResourceListError as the header says. categoryCode is carried
// from object to object of one list.
IResourceInfoPtr Resource(simdjson::dom::object obj, int& categoryCode) {
  const TMembers m(obj);
  auto info = std::make_shared<TResourceInfo>();
  // When both are present, rid takes precedence over id.
  if (m.Has(TMembers::Rid)) {
    info->FdwResID = m.Optional(TMembers::Rid);
  } else if (m.Has(TMembers::Id)) {
    info->FdwResID = m.Optional(TMembers::Id);
  } else {
    LogError(QStringLiteral("Failed get \"id\" from jsobj: ") + Compact(simdjson::minify(obj)));
    return nullptr;
  }
  // An id is a key in the cache and in file names: one with a NUL would come
  // back from either cut short, as another resource's id.
  if (info->FdwResID.contains(QChar(0))) {
    LogError(QStringLiteral("Refused resource id with a NUL character: ") + info->FdwResID.left(64));
    return nullptr;
  }
  // The category member is read second, so it overrides resourceInfoCategory. Because categoryCode
  // is shared, an object with category 2 followed by one without either member gives both
  // rc_CartoonShow.
  if (m.Has(TMembers::ResourceInfoCategory))
    categoryCode = Integer(m.value[TMembers::ResourceInfoCategory], "resourceInfoCategory");
  if (m.Has(TMembers::Category)) categoryCode = Integer(m.value[TMembers::Category], "category");
  info->FCategory = CategoryOfCode(categoryCode, info->FCategory);

  info->FstrResName = m.Required(TMembers::ResName, "resName");
  // An absent totalEpisode becomes -1 and an absent currentEpisode becomes 0; hasCurrent keeps the
  // two cases of currentEpisode apart.
  info->FdwTotalepisode =
      m.Has(TMembers::TotalEpisode) ? Integer(m.value[TMembers::TotalEpisode], "totalEpisode") : -1;
  const bool hasCurrent = m.Has(TMembers::CurrentEpisode);
  info->FdwCurentepisode = hasCurrent ? Integer(m.value[TMembers::CurrentEpisode], "currentEpisode") : 0;
  info->FstrUpdateTime = m.Required(TMembers::UpdateTime, "updateTime");
  info->FstrPoster = m.Required(TMembers::Placard, "placard");
  // Kept as sent: converted only if it is ever shown.
  if (m.Has(TMembers::Summary) && m.value[TMembers::Summary].is_string()) {
    const std::string_view summary = m.value[TMembers::Summary].get_string().value_unsafe();
    info->FSummaryUtf8 = QByteArray(summary.data(), static_cast<qsizetype>(summary.size()));
  } else {
    info->FstrSummary = m.Optional(TMembers::Summary);
  }
  info->FstrStatus = m.Optional(TMembers::Status);
  info->FnYear = m.Optional(TMembers::Year);
  info->FUpdateCount =
      m.Has(TMembers::UpdateCount) ? Integer(m.value[TMembers::UpdateCount], "updateCount") : 0;
  info->FRegion = m.Optional(TMembers::MadeIn);
  info->FClass = m.Optional(TMembers::PlaysType);
  // A present lastPlayProgress wins over lastedEpisode, even when it yields no episode.
  info->FLastPlayedEp = m.Has(TMembers::LastPlayProgress) ? Episode(m.value[TMembers::LastPlayProgress])
                                                          : m.Optional(TMembers::LastedEpisode);

  // A show that counts episodes rather than dates.
  if (hasCurrent && info->FdwCurentepisode < kFirstDateEpisode &&
      (info->FCategory == rc_VarietyShow || info->FCategory == rc_PersonalShow))
    info->FCategory = rc_EpisodeShow;

  info->FstrStatus = StatusWithEpisode(info->FstrStatus, info->FdwCurentepisode);
  info->FPlayStatus = info->FstrStatus.contains(kNotReleasedMark) ? psNotReleased : psUpdating;
  info->GetUpdateTimeKey();  // parsed once, here
  return info;
}

}  // namespace

// The prefix test ignores case. A matching status is replaced as a whole, so a record without
// currentEpisode shows the number 0.
QString StatusWithEpisode(const QString& status, int currentEpisode) {
  if (!status.startsWith(kUpdatedToPrefix, Qt::CaseInsensitive)) return status;
  return UpdatedToText(QString::number(currentEpisode));
}

TResourceList ParseResourceList(const QByteArray& utf8) {
  TResourceList list;
  // Gives the same default-constructed result as text that is not a JSON object.
  if (utf8.isEmpty()) return list;
  // One parser per thread, kept: its buffers grow once to the largest reply.
  thread_local simdjson::dom::parser parser;
  simdjson::dom::element doc;
  simdjson::dom::object reply;
  if (parser.parse(utf8.constData(), static_cast<size_t>(utf8.size())).get(doc) != simdjson::SUCCESS ||
      doc.get_object().get(reply) != simdjson::SUCCESS)
    return list;
  // From here the reply is a JSON object; the kind stays NoList unless result turns out to be an
  // array.
  list.kind = TResourceList::NoList;
  element code, message, result;
  bool hasCode = false, hasMessage = false, hasResult = false;
  // The last occurrence of each key wins.
  for (const auto field : reply) {
    if (field.key == proto::kFieldCode) {
      code = field.value;
      hasCode = true;
    } else if (field.key == proto::kFieldMessage) {
      message = field.value;
      hasMessage = true;
    } else if (field.key == proto::kFieldResult) {
      result = field.value;
      hasResult = true;
    }
  }
  // Only a numeric code counts. A string holding the success value leaves success false, though
  // codeText still records it.
  list.success = hasCode && code.is_number() && code.get_double().value_unsafe() == proto::kCodeSuccess;
  list.codeText = hasCode ? Text(code) : QString();
  list.message = hasMessage && message.is_string() ? Text(message) : QString();
  simdjson::dom::array items;
  // When result is absent or not an array, success, codeText and message are still filled so that
  // callers can report them.
  if (!hasResult || result.get_array().get(items) != simdjson::SUCCESS) return list;
  list.kind = TResourceList::List;
  list.records.reserve(items.size());
  int categoryCode = 0;
  try {
    for (const element item : items) {
      simdjson::dom::object obj;
      // Items that are not objects are skipped silently, as are objects without an id, for which
      // Resource returns null.
      if (item.get_object().get(obj) != simdjson::SUCCESS) continue;
      if (IResourceInfoPtr info = Resource(obj, categoryCode)) list.records.push_back(std::move(info));
    }
  } catch (const EResourceListError& e) {
    // The records read before the failing object stay in list.records.
    list.kind = TResourceList::Faulty;
    list.error = QString::fromStdString(e.what());
  }
  return list;
}

TResourceList ParseResourceList(const QString& text) { return ParseResourceList(text.toUtf8()); }

TListReply ReadListReply(const QString& text) { return ReadListReply(text.toUtf8()); }

TListReply ReadListReply(const QByteArray& utf8) {
  LogMedium(QStringLiteral("TJSON2Resources.HandleJSON =>"));
  // Checking the level first avoids converting the whole reply when it would not be logged.
  if (LogLevel() >= llLow) LogLow(QString::fromUtf8(utf8));
  TResourceList parsed = ParseResourceList(utf8);
  // A reply without a success code is refused even when it carries a list.
  if (parsed.kind == TResourceList::NotJson || !parsed.success) {
    LogError(
        QStringLiteral("TJSON2Resources.HandleJSON: the service refused (%1)")
            .arg(parsed.kind == TResourceList::NotJson
                     ? QStringLiteral("not a JSON object")
                     : QStringLiteral("code %1, \"%2\"").arg(parsed.codeText, parsed.message.left(200))));
    return {TListReplyKind::Refused, nullptr};
  }
  // Unlike TResourceMgr::HandleList, a Faulty list gives no collection here, so its records before
  // the fault are dropped.
  if (parsed.kind != TResourceList::List) {
    LogError(QStringLiteral("TJSON2Resources.HandleJSON: %1")
                 .arg(parsed.kind == TResourceList::NoList ? QStringLiteral("no resource list in the text")
                                                           : parsed.error));
    return {TListReplyKind::Faulty, nullptr};
  }
  auto list = std::make_shared<TJSON2Resources>();
  list->AddRecords(parsed.records);
  return {TListReplyKind::List, std::move(list)};
}

TJSON2Resources::TJSON2Resources(const QString& text) { HandleJSON(text); }

ICollection& TJSON2Resources::HandleJSON(const QString& text) {
  LogMedium(QStringLiteral("TJSON2Resources.HandleJSON =>"));
  LogLow(text);
  const TResourceList parsed = ParseResourceList(text);
  // Faulty counts as having a list, and its earlier records are added before the throw, so a
  // caller that catches the error keeps them.
  FHadList = parsed.kind == TResourceList::List || parsed.kind == TResourceList::Faulty;
  AddRecords(parsed.records);
  if (parsed.kind == TResourceList::Faulty) throw EResourceListError(parsed.error.toStdString());
  return *this;
}

// Grows the map only when it lacks room, then adds each record under its own id.
void TJSON2Resources::AddRecords(const std::vector<IResourceInfoPtr>& records) {
  if (const qsizetype needed = FMap.size() + static_cast<qsizetype>(records.size()); needed > FMap.capacity())
    FMap.reserve(needed);
  for (const IResourceInfoPtr& info : records) Add(info->GetResID(), info);
}

// Catches the constructor's throw, so a faulty list gives null and its partial records are
// discarded; text with no list also gives null.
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
