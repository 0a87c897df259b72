/*
 * Serves the HTTP side of the reference service. Dispatch records each request from its raw bytes,
 * checks a signature when the path needs one, and applies any failure that the request log hands
 * out for the path. HandleApi answers the JSON routes, and HandlePages answers whatever HandleApi
 * does not claim. Per-user follows, update counts, play history and bindings live in TServiceState
 * and are touched only inside Change callbacks, which return true where they add or alter data and
 * false where they only read. Hold, Stop and ResetSettings share FStopMutex, FStopCv and a
 * generation counter, so that waits can be cut short.
 */
#include "HttpService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>

#include "Catalogue.h"
#include "Protocol.h"
#include "PushServer.h"
#include "TapServer.h"
#include "WebPages.h"

namespace zefo::refsvc {
namespace {

using TParams = QList<QPair<QString, QString>>;

// Form bodies and queries: "+" is a blank, %XX a byte of UTF-8.
TParams ParseParams(const QByteArray& text) {
  TParams params;
  for (const QByteArray& part : text.split('&')) {
    if (part.isEmpty()) continue;
    const int eq = static_cast<int>(part.indexOf('='));
    QByteArray key = eq < 0 ? part : part.left(eq);
    QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
    // Plus signs are turned into blanks before percent decoding, so an encoded "%2B" survives as a
    // literal "+". For example, "a=1+2&b&c=%2B" gives (a,"1 2"), (b,"") and (c,"+").
    key.replace('+', ' ');
    value.replace('+', ' ');
    params.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
  }
  return params;
}

// Returns the first pair with this name, so later duplicates are ignored. A parameter that is
// present but empty returns "" rather than the fallback.
QString Param(const TParams& params, const QString& name, const QString& fallback = {}) {
  for (const auto& p : params)
    if (p.first == name) return p.second;
  return fallback;
}

QByteArray ToJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Both Envelope and Refusal answer with HTTP 200. Success or refusal is carried only by "code" in
// the body: 1 for success, 0 with a null result for a refusal.
TReply Json(const QJsonObject& o) { return {200, ToJson(o)}; }

TReply Envelope(const QJsonValue& result, const QString& message = {}) {
  return Json(QJsonObject{{"code", 1}, {"message", message}, {"result", result}});
}

TReply Refusal(const QString& message) {
  return Json(QJsonObject{{"code", 0}, {"message", message}, {"result", QJsonValue::Null}});
}

TReply NotFound() { return {404, "not found", "text/plain; charset=utf-8"}; }

THeaderList HeadersInOrder(const QByteArray& raw) {
  THeaderList headers;
  const int end = static_cast<int>(raw.indexOf("\r\n\r\n"));
  const QList<QByteArray> lines = raw.left(end < 0 ? raw.size() : end).split('\n');
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const int colon = static_cast<int>(line.indexOf(':'));
    if (colon <= 0) continue;
    headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return headers;
}

// The request target as sent: path and query before any decoding.
QPair<QString, QString> RawTarget(const QByteArray& raw, const std::string& fallbackPath) {
  // Splits the request line on blanks, so "GET /a/b?x=1 HTTP/1.1" gives ("/a/b", "x=1") with
  // percent escapes left as sent. Fewer than three parts falls back to httplib's path with an
  // empty query.
  const int lineEnd = static_cast<int>(raw.indexOf("\r\n"));
  const QList<QByteArray> parts = raw.left(lineEnd).split(' ');
  if (parts.size() < 3) return {QString::fromStdString(fallbackPath), {}};
  const QByteArray target = parts[1];
  const int q = static_cast<int>(target.indexOf('?'));
  if (q < 0) return {QString::fromUtf8(target), {}};
  return {QString::fromUtf8(target.left(q)), QString::fromUtf8(target.mid(q + 1))};
}

// Formats in UTC, so 0 ms gives "1970-01-01 00:00:00".
QString ServiceTimeText(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The static pattern is compiled once. It matches exactly one non-empty segment before
// "/recentUpdate", and capture 1 is the resource id: "/abc/recentUpdate" yields "abc", while
// "/a/b/recentUpdate" does not match.
const QRegularExpression& DetailPattern() {
  static const QRegularExpression re(QStringLiteral("^/([^/]+)/recentUpdate$"));
  return re;
}

// The only test is length: 1 to 64 characters are accepted.
bool IsKnownProviderId(const QString& id) { return !id.isEmpty() && id.size() <= 64; }

// Ids beginning with "SINA" in any letter case map to the Sina source; every other id maps to the
// QQ source.
QString SourceOfProviderId(const QString& id) {
  return id.startsWith(QLatin1String("SINA"), Qt::CaseInsensitive) ? QString::fromLatin1(kSourceSina)
                                                                   : QString::fromLatin1(kSourceQQ);
}

}  // namespace

// Decides which requests go through CheckSignature: the exact paths, anything under the four
// prefixes, and the detail pattern. All other paths, such as system time, pages, assets and the
// installer, are marked "unsigned".
bool IsSignedPath(const QString& path) {
  static const QStringList kExact = {kPathFollowList, kPathAllEpisodes, kPathMoreEpisodes, kPathFollow,
                                     kPathProgress,   kPathHistory,     kPathBindings,     kPathCancelBind,
                                     kPathVersion,    kPathBehavior,    kPathPushAddress};
  static const QStringList kPrefixes = {kPathCancelPrefix, kPathResetRemindPrefix, kPathLoadPrefix,
                                        kPathBindPrefix};
  if (kExact.contains(path)) return true;
  for (const QString& p : kPrefixes)
    if (path.startsWith(p)) return true;
  return DetailPattern().match(path).hasMatch();
}

THttpService::THttpService(QByteArray salt, TServiceState& state, TRequestLog& log, TPushServer& push,
                           const TAssets& assets)
    : FSalt(std::move(salt)), FState(state), FLog(log), FPush(push), FAssets(assets) {
  // Sets up the default version reply, clock offset and time format, the same state a later reset
  // restores.
  ResetSettings();
}

void THttpService::ResetSettings() {
  {
    std::lock_guard<std::mutex> lock(FStopMutex);
    // Bumping the generation under FStopMutex and then notifying wakes every Hold in progress.
    // Each one sees a changed generation and returns true, so delays and stalls begun before a
    // reset end at once.
    ++FHoldGeneration;
  }
  FStopCv.notify_all();
  FClockOffsetMs = 0;
  FTimeAsNumber = false;
  std::lock_guard<std::mutex> lock(FVersionMutex);
  // downloadUrl is a relative path here; the version route prefixes it with the request's base
  // address.
  FVersion = QJsonObject{{"versionNumber", "1.1.3"},
                         {"downloadUrl", kPathInstaller},
                         {"description", QStringLiteral("1. 修复了若干问题\n2. 提升了稳定性")},
                         {"minSupportVersion", "1.0.0"}};
}

// Replaces the whole object. The keys "installerBytes" and "sha256" also steer ServedInstaller and
// the version route.
void THttpService::SetVersionReply(const QJsonObject& reply) {
  std::lock_guard<std::mutex> lock(FVersionMutex);
  FVersion = reply;
}

QJsonObject THttpService::VersionReply() const {
  std::lock_guard<std::mutex> lock(FVersionMutex);
  return FVersion;
}

// "installerBytes" is a requested size. A missing key reads as 0, and any value not above the
// asset's size returns the asset unchanged. For a 100-byte asset and 1000 requested: "exit 0\n"
// makes 107 bytes, then 893 '#' bring it to 1000. For 104 requested, the result is 107 bytes,
// because the padding step adds nothing.
QByteArray THttpService::ServedInstaller() const {
  const qint64 bytes = VersionReply().value("installerBytes").toInteger();
  QByteArray installer = FAssets.Installer();
  if (bytes <= installer.size()) return installer;
  // The shell stops at "exit", so the padding is never read as commands.
  installer.append("exit 0\n");
  if (bytes > installer.size()) installer.append(QByteArray(bytes - installer.size(), '#'));
  return installer;
}

// FStopping is never cleared here, so from now on every Hold, current or later, returns true at
// once.
void THttpService::Stop() {
  {
    std::lock_guard<std::mutex> lock(FStopMutex);
    FStopping = true;
  }
  FStopCv.notify_all();
}

// The generation is captured at entry, so only a reset made during this wait ends it. Returns true
// when woken by Stop or a reset, and false when the full delay ran out.
bool THttpService::Hold(int delayMs) {
  std::unique_lock<std::mutex> lock(FStopMutex);
  const uint64_t generation = FHoldGeneration;
  return FStopCv.wait_for(lock, std::chrono::milliseconds(delayMs),
                          [&] { return FStopping || FHoldGeneration != generation; });
}

// The offset shifts every service-side time at once: signature checks, the system-time reply and
// progress timestamps.
qint64 THttpService::NowMs() const { return QDateTime::currentMSecsSinceEpoch() + FClockOffsetMs; }

// A single catch-all handler per method; all routing by path happens in Dispatch.
void THttpService::Install(httplib::Server& server) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
}

void THttpService::Dispatch(const httplib::Request& req, httplib::Response& res) {
  // An RAII guard keeps FInFlight counting this request until Dispatch returns by any path,
  // including the early returns that drop the connection.
  struct TCount {
    std::atomic<int>& n;
    explicit TCount(std::atomic<int>& c) : n(c) { ++n; }
    ~TCount() { --n; }
  } inFlight(FInFlight);
  // Raw bytes from the tap server are used, so the record holds the target and headers exactly as
  // sent.
  const QByteArray raw = TTapServer::CurrentRaw();
  TRecord record;
  record.method = QString::fromStdString(req.method);
  const auto target = RawTarget(raw, req.path);
  record.path = target.first;
  record.query = target.second;
  record.headers = HeadersInOrder(raw);
  record.body = QByteArray::fromStdString(req.body);

  QString user;
  std::optional<TReply> reply;
  // A failed signature check stores the 401 reply now. Because a reply is already set, Handle is
  // skipped, but failure injection below still applies and the request is still logged.
  if (IsSignedPath(record.path)) {
    const TSignCheck check = CheckSignature(record.headers, FSalt, NowMs());
    record.verdict = check.verdict;
    user = check.user;
    if (!check.ok)
      reply = TReply{401, ToJson({{"code", 0}, {"message", "unauthorized"}, {"result", check.verdict}})};
  } else {
    record.verdict = QStringLiteral("unsigned");
    // The embedded library pages send the login name this way.
    user = QString::fromUtf8(HeaderValue(record.headers, kHeaderUser));
  }

  // The record notes the injected kind even when the kind changes nothing below.
  const std::optional<TFailure> failure = FLog.TakeFailure(record.path);
  if (failure) record.injected = failure->kind;
  // "close" logs the request with no status and drops the connection without sending any reply.
  if (failure && failure->kind == QLatin1String("close")) {
    FLog.Add(record);
    TTapServer::DropCurrentConnection();
    return;
  }
  // "delay" waits delayMs and then answers normally. If Stop or a reset cuts the wait short, the
  // connection is dropped instead.
  if (failure && failure->kind == QLatin1String("delay") && Hold(failure->delayMs)) {
    FLog.Add(record);
    TTapServer::DropCurrentConnection();
    return;
  }

  const QString host = QString::fromStdString(req.get_header_value("Host"));
  // Links in replies use the Host the client sent, so they point back at the address it used. A
  // missing Host gives a portless 127.0.0.1.
  const QString base = QStringLiteral("http://") + (host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
  if (!reply) reply = Handle(record.method, record.path, record.query, record.body, user, base);

  // These kinds replace whatever reply was built, a 401 included. The handler has already run, so
  // state changes such as a new follow still stand.
  if (failure) {
    const QString& kind = failure->kind;
    if (kind == QLatin1String("status"))
      reply =
          TReply{failure->status, ToJson({{"code", 0}, {"message", "injected failure"}}), "application/json"};
    else if (kind == QLatin1String("malformed"))
      reply = TReply{200, "not json", "application/json; charset=utf-8"};
    else if (kind == QLatin1String("body"))
      reply = TReply{200, failure->body, "application/json; charset=utf-8"};
  }

  record.status = reply->status;
  res.status = reply->status;
  // Uses the content provider only for truncation and stalls. All other replies go through
  // set_content below.
  if (failure && (failure->kind == QLatin1String("truncated") || failure->kind == QLatin1String("stall"))) {
    // Announce the whole length and send half; then end the connection, or
    // for a stall keep it open without a byte more for delayMs first.
    auto body = std::make_shared<std::string>(reply->body.toStdString());
    const int stallMs = failure->kind == QLatin1String("stall") ? failure->delayMs : 0;
    res.set_content_provider(body->size(), reply->contentType.toStdString(),
                             [this, body, stallMs](size_t offset, size_t, httplib::DataSink& sink) {
                               // The first call writes half the body, rounding down (an 11-byte
                               // body sends 5). Returning false then ends the provider, so the
                               // client receives fewer bytes than Content-Length announced.
                               if (offset == 0) sink.write(body->data(), body->size() / 2);
                               if (stallMs > 0) Hold(stallMs);
                               return false;
                             });
  } else {
    res.set_content(reply->body.toStdString(), reply->contentType.toStdString());
  }
  // Only the out-link redirect sets a location.
  if (!reply->location.isEmpty()) res.set_header("Location", reply->location.toStdString());
  // Logged last, so the record carries the final status, which is the reply's status even when the
  // body was cut short.
  FLog.Add(std::move(record));
}

// The API is tried first, and a route it claims is answered even for the wrong method, as a JSON
// 405. Only paths no API route matches reach the pages.
TReply THttpService::Handle(const QString& method, const QString& path, const QString& query,
                            const QByteArray& body, const QString& user, const QString& base) {
  bool known = false;
  TReply reply = HandleApi(method, path, query, body, user, base, &known);
  if (known) return reply;
  return HandlePages(method, path, query, user, base);
}

// An unknown rid gives an empty object, which list replies still append. History is kept newest
// first, so the first match is the latest progress for the resource.
QJsonObject THttpService::ResourceForUser(const QString& rid, const QString& user, const QString& base) {
  const TResource* res = TCatalogue::Demo().Find(rid);
  if (!res) return {};
  QJsonObject o = TCatalogue::ResourceJson(*res, base);
  FState.Change([&](TStateData& data) {
    TUserState& u = FState.User(data, user);
    o.insert("updateCount", u.updates.value(rid, 0));
    for (const TProgress& p : u.history)
      if (p.rid == rid) {
        o.insert("lastPlayProgress",
                 QJsonObject{{"episode", p.episode}, {"site", p.site}, {"dateCreated", p.dateCreated}});
        break;
      }
    return false;
  });
  return o;
}

// Adds count to the update counter of every user following rid and returns their names. The state
// is marked changed only if someone follows. Push messages are built after the counters change, so
// a follower at 2 receiving count 3 sees updateCount 5.
QStringList THttpService::AnnounceNews(const QString& rid, int count, const QString& base, bool push) {
  QStringList followers;
  FState.Change([&](TStateData& data) {
    for (auto it = data.users.begin(); it != data.users.end(); ++it)
      if (it->follows.contains(rid)) {
        it->updates[rid] += count;
        followers.append(it.key());
      }
    return !followers.isEmpty();
  });
  if (push)
    for (const QString& user : followers) {
      const QJsonObject message{{"code", 1},
                                {"message", "ResourceUpdate"},
                                {"result", QJsonArray{ResourceForUser(rid, user, base)}}};
      FPush.Send(user, TPushServer::Frame(ToJson(message)), false);
    }
  return followers;
}

TReply THttpService::HandleApi(const QString& method, const QString& path, const QString& query,
                               const QByteArray& body, const QString& user, const QString& base,
                               bool* known) {
  *known = true;
  // Query parameters come from the raw, undecoded query captured in Dispatch.
  const TParams params = ParseParams(query.toUtf8());
  const TCatalogue& catalogue = TCatalogue::Demo();
  auto requireMethod = [&](const char* m) { return method == QLatin1String(m); };
  const TReply wrongMethod{405, ToJson({{"code", 0}, {"message", "method not allowed"}})};

  if (path == QLatin1String(kPathSystemTime)) {
    if (!requireMethod("GET")) return wrongMethod;
    const qint64 now = NowMs();
    // The same clock value goes out as a decimal string by default, or as a JSON number when
    // FTimeAsNumber is set.
    return Envelope(FTimeAsNumber ? QJsonValue(static_cast<double>(now)) : QJsonValue(QString::number(now)));
  }
  if (path == QLatin1String(kPathPushAddress)) {
    if (!requireMethod("POST")) return wrongMethod;
    // The push address is always loopback, with whatever port the push server reports.
    return Envelope(QJsonObject{{"ip", "127.0.0.1"}, {"port", FPush.Port()}});
  }
  if (path == QLatin1String(kPathFollowList)) {
    if (!requireMethod("GET")) return wrongMethod;
    QStringList follows;
    // Returns isNew so that the first request from an unseen user has its new entry saved.
    FState.Change([&](TStateData& data) {
      const bool isNew = !data.users.contains(user);
      follows = FState.User(data, user).follows;
      return isNew;
    });
    QJsonArray list;
    for (const QString& rid : follows) list.append(ResourceForUser(rid, user, base));
    return Envelope(list, QStringLiteral("ResourceList"));
  }
  if (const auto m = DetailPattern().match(path); m.hasMatch()) {
    if (!requireMethod("GET")) return wrongMethod;
    const TResource* res = catalogue.Find(m.captured(1));
    if (!res) return Refusal(QStringLiteral("no such resource"));
    // A non-numeric limit reads as 0 and yields no entries. With 10 episodes on the first site and
    // limit 3, indices 7, 8 and 9 are sent.
    const int limit = std::clamp(Param(params, "limit", "2000").toInt(), 0, 5000);
    QJsonArray entries;
    if (!res->sites.isEmpty()) {
      const QList<TEpisode> eps = catalogue.EpisodesOnSite(*res, res->sites.first());
      for (qsizetype i = std::max<qsizetype>(0, eps.size() - limit); i < eps.size(); ++i)
        entries.append(TCatalogue::EntryJson(*res, eps[i], res->sites.first(), base));
    }
    QJsonArray sites;
    for (const QString& site : res->sites) {
      const QList<TEpisode> eps = catalogue.EpisodesOnSite(*res, site);
      QJsonObject s{{"site", site}};
      // maxEpisode is the last episode in the site's list; a site with no episodes gets no
      // maxEpisode key.
      if (!eps.isEmpty()) s.insert("maxEpisode", eps.last().episode);
      sites.append(s);
    }
    QJsonArray progress;
    FState.Change([&](TStateData& data) {
      const TUserState& u = FState.User(data, user);
      // Walks history backwards, so playProgress lists this resource's entries oldest first.
      for (auto it = u.history.rbegin(); it != u.history.rend(); ++it)
        if (it->rid == res->rid)
          progress.append(
              QJsonObject{{"episode", it->episode}, {"dateCreated", it->dateCreated}, {"site", it->site}});
      return false;
    });
    return Json({{"code", 1},
                 {"message", "EpisodeList"},
                 {"result", entries},
                 {"crawlsites", sites},
                 {"playProgress", progress}});
  }
  if (path == QLatin1String(kPathAllEpisodes)) {
    if (!requireMethod("POST")) return wrongMethod;
    // Although the route is POST, rid is read from the query string, not the body.
    const TResource* res = catalogue.Find(Param(params, "rid"));
    if (!res) return Refusal(QStringLiteral("no such resource"));
    QJsonArray list;
    for (const TEpisode& ep : res->episodes) {
      QJsonObject o{{"episode", ep.episode}};
      if (ep.HasParts()) {
        o.insert("minepisode", ep.minEpisode);
        o.insert("duration", ep.duration);
      }
      list.append(o);
    }
    return Envelope(list, QStringLiteral("EpisodeList"));
  }
  // Reads a form body. startEpisode must parse as an integer and limit as a non-negative integer.
  // With episodes listed 1 to 10, start 5 and limit 2: direct=1 gives 6 and 7, and any other
  // direct gives 3 and 4.
  if (path == QLatin1String(kPathMoreEpisodes)) {
    if (!requireMethod("POST")) return wrongMethod;
    const TParams form = ParseParams(body);
    const TResource* res = catalogue.Find(Param(form, "rid"));
    const QString site = Param(form, "site");
    if (!res || !res->sites.contains(site)) return Refusal(QStringLiteral("no such resource or site"));
    bool okFrom = false, okLimit = false;
    const qint64 from = Param(form, "startEpisode").toLongLong(&okFrom);
    const int limit = Param(form, "limit").toInt(&okLimit);
    if (!okFrom || !okLimit || limit < 0) return Refusal(QStringLiteral("bad parameters"));
    const bool later = Param(form, "direct") == QLatin1String("1");
    QList<TEpisode> chosen;
    for (const TEpisode& ep : catalogue.EpisodesOnSite(*res, site))
      if (later ? ep.Number() > from : ep.Number() < from) chosen.append(ep);
    // Later episodes from the start point forwards; earlier ones the nearest first.
    if (later)
      chosen = chosen.mid(0, limit);
    else
      chosen = chosen.mid(std::max<qsizetype>(0, chosen.size() - limit));
    QJsonArray entries;
    for (const TEpisode& ep : chosen) entries.append(TCatalogue::EntryJson(*res, ep, site, base));
    return Json({{"code", 1}, {"message", "EpisodeList"}, {"result", entries}});
  }
  if (path == QLatin1String(kPathFollow)) {
    if (!requireMethod("GET")) return wrongMethod;
    const QString rid = Param(params, "rid");
    if (!catalogue.Find(rid)) return Refusal(QStringLiteral("no such resource"));
    // Nobody follows for a user without a name.
    if (user.isEmpty()) return Refusal(QStringLiteral("no user"));
    FState.Change([&](TStateData& data) {
      TUserState& u = FState.User(data, user);
      // Prepending puts the newest follow first; following twice leaves the order alone and still
      // answers "ok".
      if (!u.follows.contains(rid)) u.follows.prepend(rid);
      return true;
    });
    return Envelope(QStringLiteral("ok"));
  }
  if (path.startsWith(QLatin1String(kPathCancelPrefix)) ||
      path.startsWith(QLatin1String(kPathResetRemindPrefix))) {
    if (!requireMethod("GET")) return wrongMethod;
    const bool cancel = path.startsWith(QLatin1String(kPathCancelPrefix));
    // The rid is the rest of the path after the prefix. Cancel drops the follow and its counter,
    // while reset-remind clears only the counter. Both answer "not followed" when rid was not
    // followed, but the counter removal happens anyway.
    const QString rid =
        path.mid(cancel ? QString(kPathCancelPrefix).size() : QString(kPathResetRemindPrefix).size());
    bool found = false;
    FState.Change([&](TStateData& data) {
      TUserState& u = FState.User(data, user);
      found = u.follows.contains(rid);
      if (cancel) u.follows.removeAll(rid);
      u.updates.remove(rid);
      return true;
    });
    return found ? Envelope(QStringLiteral("ok")) : Refusal(QStringLiteral("not followed"));
  }
  if (path == QLatin1String(kPathProgress)) {
    if (!requireMethod("GET")) return wrongMethod;
    const QString rid = Param(params, "rid");
    const QString episode = Param(params, "episode");
    if (!catalogue.Find(rid) || episode.isEmpty()) return Refusal(QStringLiteral("bad parameters"));
    // Only rid and a non-empty episode are required; the other fields may be empty. dateCreated
    // comes from the shifted service clock.
    const TProgress p{rid,
                      episode,
                      Param(params, "minEpisode"),
                      Param(params, "duration"),
                      Param(params, "site"),
                      ServiceTimeText(NowMs())};
    FState.Change([&](TStateData& data) {
      TUserState& u = FState.User(data, user);
      u.history.prepend(p);
      while (u.history.size() > 500) u.history.removeLast();
      return true;
    });
    return Envelope(QStringLiteral("ok"));
  }
  if (path == QLatin1String(kPathHistory)) {
    if (!requireMethod("GET")) return wrongMethod;
    // Distinct rids from the newest entries onwards; limit defaults to 20 and is clamped to 0
    // through 200.
    const int limit = std::clamp(Param(params, "limit", "20").toInt(), 0, 200);
    QStringList rids;
    FState.Change([&](TStateData& data) {
      for (const TProgress& p : FState.User(data, user).history)
        if (!rids.contains(p.rid) && rids.size() < limit) rids.append(p.rid);
      return false;
    });
    QJsonArray list;
    for (const QString& rid : rids) list.append(ResourceForUser(rid, user, base));
    return Envelope(list, QStringLiteral("ResourceList"));
  }
  if (path.startsWith(QLatin1String(kPathLoadPrefix))) {
    if (!requireMethod("GET")) return wrongMethod;
    const QString rid = path.mid(QString(kPathLoadPrefix).size());
    if (!catalogue.Find(rid)) return Refusal(QStringLiteral("no such resource"));
    return Envelope(QJsonArray{ResourceForUser(rid, user, base)}, QStringLiteral("ResourceList"));
  }
  if (path.startsWith(QLatin1String(kPathBindPrefix))) {
    if (!requireMethod("GET")) return wrongMethod;
    // The path tail must be "<nickname>/<id>". For example, "alice/SINA42" binds that id to alice
    // with the Sina source. An id can be bound only once across all nicknames.
    const QStringList parts = path.mid(QString(kPathBindPrefix).size()).split(QLatin1Char('/'));
    if (parts.size() != 2 || parts[0].isEmpty() || !IsKnownProviderId(parts[1]))
      return Refusal(QStringLiteral("bad parameters"));
    bool taken = false;
    FState.Change([&](TStateData& data) {
      for (const TBinding& b : data.bindings)
        if (b.idstr == parts[1]) taken = true;
      if (!taken) data.bindings.append({parts[1], SourceOfProviderId(parts[1]), parts[0]});
      return !taken;
    });
    return taken ? Refusal(QStringLiteral("already bound")) : Envelope(QStringLiteral("ok"));
  }
  if (path == QLatin1String(kPathBindings)) {
    if (!requireMethod("POST")) return wrongMethod;
    // Bindings are filtered by the nickname query parameter, not by the caller's user.
    const QString nickname = Param(params, "nickname");
    QJsonArray list;
    FState.Change([&](TStateData& data) {
      for (const TBinding& b : data.bindings)
        if (b.nickname == nickname)
          list.append(QJsonObject{{"thirdPartySource", b.source}, {"idstr", b.idstr}});
      return false;
    });
    return Envelope(list);
  }
  if (path == QLatin1String(kPathCancelBind)) {
    if (!requireMethod("PUT")) return wrongMethod;
    const QString id = Param(params, "thirdPartyUsername");
    bool removed = false;
    FState.Change([&](TStateData& data) {
      // Only the first binding with this id that belongs to the calling user is removed.
      for (qsizetype i = 0; i < data.bindings.size(); ++i)
        if (data.bindings[i].idstr == id && data.bindings[i].nickname == user) {
          data.bindings.removeAt(i);
          removed = true;
          break;
        }
      return removed;
    });
    return removed ? Envelope(QStringLiteral("ok")) : Refusal(QStringLiteral("not bound"));
  }
  if (path == QLatin1String(kPathVersion)) {
    if (!requireMethod("GET")) return wrongMethod;
    QJsonObject reply = VersionReply();
    const QString url = reply.value("downloadUrl").toString();
    // Only relative URLs are rewritten, so a full URL set through SetVersionReply passes through
    // unchanged.
    if (url.startsWith(QLatin1Char('/'))) reply.insert("downloadUrl", base + url);
    // A truthy "sha256" is replaced by the hex digest of exactly the bytes the installer path
    // serves, padding included. "installerBytes" is an instruction to this service and is stripped
    // before the reply goes out.
    if (reply.value("sha256").toBool())
      reply.insert("sha256",
                   QString::fromLatin1(
                       QCryptographicHash::hash(ServedInstaller(), QCryptographicHash::Sha256).toHex()));
    reply.remove("installerBytes");
    return Json(reply);
  }
  if (path == QLatin1String(kPathBehavior)) {
    if (!requireMethod("POST")) return wrongMethod;
    // Behaviour reports are accepted and discarded.
    return Envelope(QStringLiteral("ok"));
  }
  *known = false;
  // An empty reply that Handle ignores, because known is now false.
  return {};
}

TReply THttpService::HandlePages(const QString& method, const QString& path, const QString& query,
                                 const QString& user, const QString& base) {
  const TParams params = ParseParams(query.toUtf8());
  const TCatalogue& catalogue = TCatalogue::Demo();
  // Page replies are always sent as HTML with status 200.
  auto html = [](const QByteArray& page) { return TReply{200, page, "text/html; charset=utf-8"}; };

  if (path.startsWith(QLatin1String(kPathPosterPrefix)) ||
      path.startsWith(QLatin1String(kPathAvatarPrefix))) {
    const bool poster = path.startsWith(QLatin1String(kPathPosterPrefix));
    // The asset name is everything after the prefix; an unknown name gives 404.
    const QString name = path.mid(QString(poster ? kPathPosterPrefix : kPathAvatarPrefix).size());
    const auto file = poster ? FAssets.Poster(name) : FAssets.Avatar(name);
    if (!file) return NotFound();
    return {200, file->bytes, file->contentType};
  }
  // The same bytes whose digest the version route reports.
  if (path == QLatin1String(kPathInstaller)) return {200, ServedInstaller(), "application/octet-stream"};
  if (path.startsWith(QLatin1String(kPathVideoPrefix))) {
    // A video path needs exactly three segments after the prefix; "part" is an optional query
    // parameter.
    const QStringList parts = path.mid(QString(kPathVideoPrefix).size()).split(QLatin1Char('/'));
    if (parts.size() != 3) return NotFound();
    const auto page = VideoPage(parts[0], parts[1], parts[2], Param(params, "part"));
    return page ? html(*page) : NotFound();
  }
  // Assets, the installer and video pages answer any method; everything below is GET only.
  if (method != QLatin1String("GET")) return {405, "method not allowed", "text/plain"};

  // Page actions: the library pages follow a resource for the name they
  // were opened with, then hand the resource to the client.
  if (path == QLatin1String(kPageFollowAction)) {
    const QString rid = Param(params, "rid");
    // The name comes from the "user" query parameter, not the login header. The reply is a
    // resource list, so the page can hand the resource to the client.
    const QString name = Param(params, "user");
    if (!catalogue.Find(rid)) return Refusal(QStringLiteral("no such resource"));
    if (name.isEmpty()) return Refusal(QStringLiteral("no user"));
    FState.Change([&](TStateData& data) {
      TUserState& u = FState.User(data, name);
      if (!u.follows.contains(rid)) u.follows.prepend(rid);
      return true;
    });
    return Envelope(QJsonArray{ResourceForUser(rid, name, base)}, QStringLiteral("ResourceList"));
  }

  // Out-links of the pages: the browser is sent on, to pages of this
  // machine only (this service under any of its loopback names).
  if (path == QLatin1String(kPageOutLink)) {
    const QUrl to(Param(params, "url"), QUrl::StrictMode);
    const QUrl self(base);
    const bool loopback = to.host() == QLatin1String("127.0.0.1") || to.host() == QLatin1String("localhost");
    if (!to.isValid() || to.scheme() != QLatin1String("http") || !loopback || to.port(80) != self.port(80))
      return {400, "bad address", "text/plain; charset=utf-8"};
    TReply reply{302, {}, "text/plain; charset=utf-8"};
    reply.location = to.toEncoded();
    return reply;
  }

  QStringList followed;
  // Anonymous visitors get an empty follow list. A named visitor seen for the first time is saved.
  if (!user.isEmpty())
    FState.Change([&](TStateData& data) {
      const bool isNew = !data.users.contains(user);
      followed = FState.User(data, user).follows;
      return isNew;
    });
  const TPageContext ctx{base, user, followed};
  if (path == QLatin1String(kPageLibrary)) return html(LibraryPage(ctx, {}));
  if (path == QLatin1String(kPageSearch)) return html(LibraryPage(ctx, Param(params, "keyWord")));
  if (path == QLatin1String(kPageBeginner)) return html(BeginnerPage(ctx));
  if (path == QLatin1String(kPageQQLogin) || path == QLatin1String(kPageSinaLogin)) {
    const bool qq = path == QLatin1String(kPageQQLogin);
    // Login pages receive every binding, not just the caller's, together with the "auto"
    // parameter.
    QList<TBinding> bindings;
    FState.Change([&](TStateData& data) {
      bindings = data.bindings;
      return false;
    });
    return html(LoginPage(ctx, qq, bindings, Param(params, "auto")));
  }
  if (path == QLatin1String(kPageFeedback))
    return html(FeedbackPage(ctx, Param(params, "idStr"), Param(params, "callback")));
  // The forum page serves its own path and every sub-path, and is handed the full path to choose
  // what to show.
  if (path == QLatin1String(kPageForum) || path.startsWith(QLatin1String(kPageForum) + QLatin1Char('/')))
    return html(ForumPage(ctx, path));
  if (path == QLatin1String("/") || path == QLatin1String("/index.html")) return html(HomePage(ctx));
  // Unmatched paths get a plain-text 404 rather than a JSON refusal.
  return NotFound();
}

}  // namespace zefo::refsvc
