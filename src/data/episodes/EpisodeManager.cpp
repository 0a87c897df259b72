/*
 * The episode list of one resource, gathered from service replies. InitData sends an all-episodes
 * request, which adds bare episode keys, and a detail request, whose reply adds per-site entries,
 * crawl sites and play progress. After the detail reply, AdvanceState asks the queued crawl sites
 * one at a time. Each answer goes through HandleData again until the queue is empty. Keys stay
 * unique in FEPList and are sorted with TCompareEP only when an index lookup needs it. Listeners
 * hear OnEpMgrChanged on each state change, after InitData, after a failed query and after each
 * site step.
 */
#include "data/episodes/EpisodeManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "data/Subscribers.h"
#include "net/Executable.h"
#include "net/QueryThread.h"
#include "net/service/JsonReply.h"
#include "net/service/NetProtocol.h"
#include "net/service/Requests.h"
#include "shell/CommonLog.h"

namespace zefo {
namespace {

// A required member; false (with the error) when it is missing.
bool Required(const QJsonObject& o, const char* name, QString& value, QString& error) {
  // Only presence is checked: a member of any JSON type is passed through JsonText, and value is
  // left untouched when the member is missing.
  const auto it = o.constFind(QLatin1String(name));
  if (it == o.constEnd()) {
    error = QStringLiteral("missing \"%1\"").arg(QLatin1String(name));
    return false;
  }
  value = JsonText(*it);
  return true;
}

// Only the exact text "0" is cleared; "00" or " 0" stay as they are.
QString ZeroAsEmpty(const QString& v) { return v == QLatin1String("0") ? QString() : v; }

// The envelope every episode reply carries: "code" (a number) and
// "message". False with the error when either is missing or "code" is not a
// number.
bool ReadEnvelope(const QJsonObject& o, int& code, QString& error) {
  // Both members must be present, although "message" is never read afterwards.
  if (!o.contains(QLatin1String(proto::kFieldCode)) || !o.contains(QLatin1String(proto::kFieldMessage))) {
    error = QStringLiteral("missing \"code\" or \"message\"");
    return false;
  }
  const QJsonValue c = o.value(QLatin1String(proto::kFieldCode));
  if (!c.isDouble()) {
    error = QStringLiteral("\"code\" is not a number");
    return false;
  }
  code = c.toInt();
  return true;
}

// Dates are written most significant part first and compare as text,
// ASCII letters without regard to case.
int CompareDates(const QString& a, const QString& b) {
  // Only ASCII a–z are folded; every other character compares by its raw UTF-16 unit. A shorter
  // text that is a prefix orders first: "2020" < "2020-01".
  const auto upper = [](QChar c) {
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') ? int(u) - ('a' - 'A') : int(u);
  };
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i)
    if (upper(a[i]) != upper(b[i])) return upper(a[i]) - upper(b[i]);
  return int(a.size() - b.size());
}

}  // namespace

// Scores how title-like a title is, from 0 to about 100. digitPart is 50 minus the truncated share
// of digits and slashes, scaled to 50. lengthPart grows towards 50 with length. For "Episode 12":
// len 10 and n 2 give 50 - 10 = 40; x = 0.833, atan(0.579) = 0.525, /3.14*100 = 16.7 rounds to 17,
// for a total of 57.
int TitleScore(const QString& title) {
  const qsizetype len = title.size();
  if (len == 0) return 0;
  qsizetype n = 0;
  for (const QChar c : title)
    if (c == QLatin1Char('/') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) ++n;
  const int digitPart = 50 - int((50 * n) / len);
  const double x = double(len) / 12.0;
  // Halves go to the even neighbour.
  const int savedRounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const int lengthPart = int(std::nearbyint(std::atan(x * x * x) / 3.14 * 100.0));
  std::fesetround(savedRounding);
  return digitPart + lengthPart;
}

// InitData, FailHandler and RequestSite call shared_from_this, so the manager must be owned by a
// shared_ptr like this one before they run.
std::shared_ptr<TEpisodeMgr> TEpisodeMgr::Create(IResourceInfoPtr res, TLoginName loginName) {
  return std::shared_ptr<TEpisodeMgr>(new TEpisodeMgr(std::move(res), std::move(loginName)));
}

TEpisodeMgr::TEpisodeMgr(IResourceInfoPtr res, TLoginName loginName)
    : FResInfo(std::move(res)), FLoginName(std::move(loginName)) {
  // No listener can be subscribed yet, so this only records the state.
  SetState(esCreated);
}

TEpisodeMgr::~TEpisodeMgr() = default;

// ---- listeners and state --------------------------------------------------

void TEpisodeMgr::Subscribe(IEpListener* listener) {
  // Null and already subscribed listeners are ignored; a new listener is told the current state at
  // once.
  if (!listener || std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end()) return;
  FListeners.push_back(listener);
  listener->OnEpMgrChanged(*this);
}

void TEpisodeMgr::Unsubscribe(IEpListener* listener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

void TEpisodeMgr::NotifyListeners() {
  ForEachSubscriber(FListeners, [this](IEpListener* l) { l->OnEpMgrChanged(*this); });
}

void TEpisodeMgr::SetState(TEpMgrState state) {
  FState = state;
  NotifyListeners();
}

void TEpisodeMgr::InitData() {
  // Only the first call from esCreated sends requests; later calls just notify. The two requests
  // run independently: the all-episodes reply goes to OnAllEp, and the detail reply is handled by
  // the manager itself through HandleData.
  if (FState == esCreated) {
    FState = esInitialized;
    // Without a login-name callable, the requests are sent with an empty name.
    const QString name = FLoginName ? FLoginName() : QString();
    const QString id = FResInfo->GetResID();
    auto self = shared_from_this();
    RunRequest(std::make_shared<TGetAllEp>(FailHandler(), name, id),
               TOnData::Create([self](IOnData& data) { self->OnAllEp(data); }));
    RunRequest(std::make_shared<TGetDetail>(FailHandler(), name, id), self);
  }
  NotifyListeners();
}

void TEpisodeMgr::Update() {
  // Before the first InitData this does nothing. Otherwise listeners see esCreated, and then
  // esInitialized from InitData.
  if (FState == esCreated) return;
  // Everything gathered so far stays; the requests simply run again.
  SetState(esCreated);
  InitData();
}

void TEpisodeMgr::OnQueryFail() {
  // Only a failure during the first requests turns into esFailed; a failed site request leaves the
  // state alone. Listeners are notified in any case, twice when the state changes.
  if (FState == esInitialized) SetState(esFailed);
  NotifyListeners();
}

TNotifyEvent TEpisodeMgr::FailHandler() {
  auto self = shared_from_this();
  return [self](IExecutable*) { self->OnQueryFail(); };
}

void TEpisodeMgr::RunRequest(const IGetDataPtr& getter, const IHandleDataPtr& handler) {
  TQueryThread::Run(TExecutable::Create(getter, handler), false);
}

void TEpisodeMgr::RequestSite(const ISiteInfoPtr& site) {
  // The site's reply comes back through HandleData, like the resource's own detail reply.
  RunRequest(std::make_shared<TGetMoreDetail>(FailHandler(), FLoginName ? FLoginName() : QString(),
                                              FResInfo->GetResID(), site->GetName(), QLatin1String(kFromEp),
                                              kSiteCount, kLater),
             shared_from_this());
}

QStringList TEpisodeMgr::QueuedSites() const {
  QStringList names;
  for (const ISiteInfoPtr& s : FSiteQueue) names << s->GetName();
  return names;
}

// ---- episodes ---------------------------------------------------------------

void TEpisodeMgr::AppendKey(const QString& key) {
  // FEPKeys keeps FEPList free of duplicates. The changed flag makes the next index lookup sort.
  if (FEPKeys.contains(key)) return;
  FEPKeys.insert(key);
  FEPList << key;
  FEPListChanged = true;
}

void TEpisodeMgr::Add(const IItemInfoPtr& item) {
  // Items of another resource are ignored. For each key there is at most one entry per site, and
  // the first one added wins. A new key is also appended to the sorted key list.
  if (!item || item->GetResID() != FResInfo->GetResID()) return;
  const QString key = item->Getepisode();
  auto it = FEPDicList.find(key);
  if (it != FEPDicList.end()) {
    for (const IItemInfoPtr& e : *it)
      if (e->GetsourceOfSite() == item->GetsourceOfSite()) return;  // the older entry stays
    it->push_back(item);
    return;
  }
  FEPDicList.insert(key, {item});
  AppendKey(key);
}

void TEpisodeMgr::SortIfChanged() const {
  // The method is const but reorders FEPList and clears the flag, so sorting happens lazily on
  // first read.
  if (!FEPListChanged) return;
  std::sort(FEPList.begin(), FEPList.end(), TCompareEP());
  FEPListChanged = false;
}

int TEpisodeMgr::GetEpCount() const { return int(FEPList.size()); }

QString TEpisodeMgr::GetEpByIdx(int index) const {
  SortIfChanged();
  // An index out of range yields an empty string.
  if (index < 0 || index >= FEPList.size()) return QString();
  return FEPList.at(index);
}

int TEpisodeMgr::FindEp(const QString& key) const {
  SortIfChanged();
  // Returns -1 when the key is absent.
  return int(FEPList.indexOf(key));
}

IItemInfoPtr TEpisodeMgr::GetEp(const QString& key, const QString& site) const {
  const auto it = FEPDicList.constFind(key);
  // Prefers the entry from the given site; otherwise it returns the entry added first for the key.
  if (it == FEPDicList.constEnd() || it->empty()) return nullptr;
  if (!site.isEmpty())
    for (const IItemInfoPtr& e : *it)
      if (e->GetsourceOfSite() == site) return e;
  return it->front();
}

QString TEpisodeMgr::GetEPTitle(const QString& key) const {
  const auto it = FEPDicList.constFind(key);
  if (it == FEPDicList.constEnd()) return QString();
  QString best;
  // Starting at 0 means titles scoring 0 are never chosen. An empty title, or a one-digit title
  // like "5" (digitPart 0, lengthPart rounds to 0), both score 0, so they yield an empty string.
  int bestScore = 0;
  for (const IItemInfoPtr& e : *it) {
    const int score = TitleScore(e->GetTitle());
    if (score > bestScore) {  // ties keep the earliest entry
      bestScore = score;
      best = e->GetTitle();
    }
  }
  return best;
}

int TEpisodeMgr::GetEpSitesCount(const QString& key) const {
  const auto it = FEPDicList.constFind(key);
  return it == FEPDicList.constEnd() ? 0 : int(it->size());
}

ISiteInfoPtr TEpisodeMgr::GetEpSite(const QString& key, int index) const {
  const auto it = FEPDicList.constFind(key);
  if (it == FEPDicList.constEnd() || index < 0 || size_t(index) >= it->size()) return nullptr;
  // Null when the entry's site never appeared in a "crawlsites" list.
  return FSites.value(it->at(size_t(index))->GetsourceOfSite());
}

void TEpisodeMgr::SetEpPlayed(const QString& key) {
  const auto it = FEPDicList.constFind(key);
  if (it == FEPDicList.constEnd()) return;
  for (const IItemInfoPtr& e : *it)
    if (const auto item = std::dynamic_pointer_cast<TItemInfo>(e)) item->Played = true;
}

bool TEpisodeMgr::GetEpPlayed(const QString& key) const {
  const auto it = FEPDicList.constFind(key);
  if (it == FEPDicList.constEnd()) return false;
  // An episode counts as played when any of its site entries is.
  return std::any_of(it->begin(), it->end(), [](const IItemInfoPtr& e) { return e->GetIsPlayed(); });
}

bool TEpisodeMgr::HasEpisode(const QString& key) const {
  const auto it = FEPDicList.constFind(key);
  return it != FEPDicList.constEnd() && !it->empty();
}

// ---- replies ----------------------------------------------------------------

void TEpisodeMgr::OnAllEp(IOnData& data) {
  const QString text = data.GetData();
  LogLow(QStringLiteral("OnAllEp:=> ") + text);
  HandleAllEp(text);
}

void TEpisodeMgr::HandleAllEp(const QString& text) {
  // An empty reply, a non-object, a code other than 1 or a missing "result" array are dropped
  // silently; only an envelope fault is logged. Only keys are added here, so HasEpisode stays
  // false for a key until a detail entry arrives.
  if (text.isEmpty()) return;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject()) return;
  const QJsonObject o = doc.object();
  int code = 0;
  QString error;
  if (!ReadEnvelope(o, code, error)) {
    LogError(QStringLiteral("TEpisodeMgr.HandleAllEp: ") + error);
    return;
  }
  if (code != 1) return;
  const QJsonValue result = o.value(QLatin1String(proto::kFieldResult));
  if (!result.isArray()) return;
  for (const QJsonValue& v : result.toArray()) {
    if (!v.isObject()) {
      // The keys read so far stay; the rest of this reply is dropped.
      LogError(QStringLiteral("TEpisodeMgr.HandleAllEp: an episode that is not an object"));
      return;
    }
    const QJsonObject e = v.toObject();
    if (!e.contains(QLatin1String("episode"))) continue;
    const QString episode = JsonText(e.value(QLatin1String("episode")));
    // A "0" is not cleared here, unlike in the detail entries.
    const bool sized = e.contains(QLatin1String("minepisode")) && e.contains(QLatin1String("duration"));
    AppendKey(sized ? MakeEpisodeKey(episode, JsonText(e.value(QLatin1String("minepisode"))),
                                     JsonText(e.value(QLatin1String("duration"))))
                    : episode);
  }
  // Sorts once after the whole batch of keys.
  SortIfChanged();
}

void TEpisodeMgr::HandleData(const QString& data) {
  LogLow(QStringLiteral("TEpisodeMgr.HandleData => %1").arg(data));
  QString error;
  bool unreadable = false;
  if (!ReadDetail(data, error, unreadable)) {
    LogError(QStringLiteral("TEpisodeMgr.HandleData: malformed reply (%1) for %2")
                 .arg(error, FResInfo->GetResID()));
    // The resource's own detail reply empty or not JSON is a failure the
    // user can retry, not a resource without episodes. Any other fault, and
    // a site's reply that cannot be read, counts as the answer it stands
    // for: what came before the fault stays and the site queue moves on, so
    // the detail window never waits for ever.
    if (unreadable && (FState == esCreated || FState == esInitialized)) {
      SetState(esFailed);
      return;
    }
  }
  // Reached on success and on every fault except an unreadable first reply, so a site's answer
  // always moves the queue.
  AdvanceState();
}

bool TEpisodeMgr::ReadDetail(const QString& text, QString& error, bool& unreadable) {
  if (text.isEmpty()) {
    error = QStringLiteral("empty");
    unreadable = true;
    return false;
  }
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse);
  // Only an empty text or a JSON parse error counts as unreadable. Valid JSON that is not an
  // object (an array, say) is an ordinary fault.
  unreadable = parse.error != QJsonParseError::NoError;
  if (!doc.isObject()) {
    error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not an object");
    return false;
  }
  const QJsonObject o = doc.object();
  int code = 0;
  if (!ReadEnvelope(o, code, error)) return false;
  const QJsonValue result = o.value(QLatin1String(proto::kFieldResult));
  // Code other than 1, or no "result" array, counts as an answer with no entries; crawl sites and
  // progress are not read in that case.
  if (code != 1 || !result.isArray()) return true;

  // Entries.
  const QString resId = FResInfo->GetResID();
  QString replySite;
  for (const QJsonValue& v : result.toArray()) {
    if (!v.isObject()) {
      error = QStringLiteral("an entry that is not an object");
      return false;
    }
    const QJsonObject e = v.toObject();
    QString entryRes;
    if (!Required(e, "resourceId", entryRes, error)) return false;
    // An entry of another resource is skipped, but it must still carry "resourceId".
    if (entryRes != resId) continue;
    auto item = std::make_shared<TItemInfo>();
    item->ResID = entryRes;
    item->title = JsonText(e.value(QLatin1String("title")));
    // A missing required member fails the reply, while entries already added by Add stay.
    if (!Required(e, "episode", item->episode, error) || !Required(e, "id", item->id, error) ||
        !Required(e, "sourceOfSite", item->sourceOfSite, error) ||
        !Required(e, "sourceUrl", item->sourceUrl, error))
      return false;
    // A "duration" member requires "minEpisode" (spelt unlike the all-episodes reply's
    // "minepisode"); a "0" in either becomes empty.
    if (e.contains(QLatin1String("duration"))) {
      QString min;
      if (!Required(e, "minEpisode", min, error)) return false;
      item->duration = ZeroAsEmpty(JsonText(e.value(QLatin1String("duration"))));
      item->min = ZeroAsEmpty(min);
    }
    // Ends as the site of the last matching entry. When no entry matched it stays empty, and every
    // new site is queued.
    replySite = item->sourceOfSite;
    Add(item);
  }

  // Sites: each new one is queued unless it is the site this reply is from.
  if (o.contains(QLatin1String("crawlsites"))) {
    const QJsonValue sites = o.value(QLatin1String("crawlsites"));
    if (!sites.isArray()) {
      error = QStringLiteral("\"crawlsites\" is not an array");
      return false;
    }
    for (const QJsonValue& v : sites.toArray()) {
      if (!v.isObject()) {
        error = QStringLiteral("a crawl site that is not an object");
        return false;
      }
      const QJsonObject s = v.toObject();
      QString code;
      if (!Required(s, "site", code, error)) return false;
      // A site already known is neither replaced nor queued again, so each site is asked at most
      // once.
      if (FSites.contains(code)) continue;
      auto site = std::make_shared<TSiteInfo>();
      site->name = code;
      site->LatestEp = JsonText(s.value(QLatin1String("maxEpisode")));
      FSites.insert(code, site);
      if (code != replySite) FSiteQueue.push_back(site);
    }
  }

  const QJsonValue progress = o.value(QLatin1String("playProgress"));
  if (progress.isArray() && !progress.toArray().isEmpty()) {
    ReadProgress(progress.toArray(), error);
    if (!error.isEmpty()) return false;
  }
  return true;
}

void TEpisodeMgr::ReadProgress(const QJsonArray& progress, QString& error) {
  // On a fault, whatever FLastPlaySite was set to so far remains, and no episode is marked played.
  FLastPlaySite.clear();
  QString latest;
  QString site;
  QHash<QString, QString> played;  // episode -> site
  for (const QJsonValue& v : progress) {
    const QJsonObject p = v.toObject();
    QString episode, date;
    if (!v.isObject() || !Required(p, "episode", episode, error) ||
        !Required(p, "dateCreated", date, error)) {
      if (error.isEmpty()) error = QStringLiteral("a progress entry that is not an object");
      return;
    }
    // Without "site" an entry is from the site of the one before it.
    if (p.contains(QLatin1String("site"))) site = JsonText(p.value(QLatin1String("site")));
    // An entry without "site" before it inherits an empty site.
    played.insert(episode, site);
    // Only a strictly later date replaces the latest, so on equal dates the earlier entry's site
    // stays.
    if (latest.isEmpty() || CompareDates(date, latest) > 0) {
      FLastPlaySite = site;
      latest = date;
    }
  }
  for (auto it = FEPDicList.cbegin(); it != FEPDicList.cend(); ++it) {
    // Matched on the episode of each key's first entry, not on the key, which may carry
    // min-episode and duration parts.
    if (it->empty() || !played.contains(it->front()->Getepisode())) continue;
    for (const IItemInfoPtr& e : *it)
      if (const auto item = std::dynamic_pointer_cast<TItemInfo>(e)) item->Played = true;
  }
}

void TEpisodeMgr::AdvanceState() {
  // The first detail reply moves to esEpReady and asks the front site without removing it. Each
  // later reply pops that site and asks the next, reaching esAllEpReady when the queue empties. A
  // first reply with an empty queue leaves the state at esEpReady.
  switch (FState) {
    case esCreated:
    case esInitialized:
      SetState(esEpReady);
      if (!FSiteQueue.empty()) RequestSite(FSiteQueue.front());
      break;
    case esEpReady:
      // This reply is the answer of the first queued site.
      if (!FSiteQueue.empty()) FSiteQueue.pop_front();
      if (FSiteQueue.empty()) {
        SetState(esAllEpReady);
      } else {
        RequestSite(FSiteQueue.front());
        NotifyListeners();
      }
      break;
    case esFailed:
    case esAllEpReady:
      break;
  }
}

}  // namespace zefo
