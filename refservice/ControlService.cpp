/*
 * Installs JSON control endpoints on an httplib server, so a test can drive the reference service.
 * Through them it can send push messages, set the echo mode, inject failures, set the version
 * reply and the clock, read or clear the request log, reset everything, announce news, and read or
 * replace per-user state. Each handler parses its optional body with ReadBody, answers through
 * Reply or Fail, and hands the work to the HTTP service, push server, request log or service
 * state. These are held by reference, so they must outlive the installed server.
 */
#include "ControlService.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Catalogue.h"
#include "HttpService.h"
#include "PushServer.h"
#include "RequestLog.h"
#include "ServiceState.h"

namespace zefo::refsvc {
namespace {

// Arrays are sent as arrays. Every other value goes through toObject, so a non-object such as a
// string becomes an empty object.
void Reply(httplib::Response& res, const QJsonValue& value, int status = 200) {
  const QJsonDocument doc =
      value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
  res.status = status;
  res.set_content(doc.toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

// Every failure replies with status 400 and {"ok": false, "error": ...}.
void Fail(httplib::Response& res, const QString& error) {
  Reply(res, QJsonObject{{"ok", false}, {"error", error}}, 400);
}

// An empty body counts as an empty object. On false, the 400 reply is already written, so callers
// must return at once.
bool ReadBody(const httplib::Request& req, httplib::Response& res, QJsonObject* body) {
  if (req.body.empty()) {
    *body = {};
    return true;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
  if (!doc.isObject()) {
    Fail(res, QStringLiteral("body is not a JSON object"));
    return false;
  }
  *body = doc.object();
  return true;
}

// Adds "ok": true to the given members, overwriting any "ok" member they carried.
QJsonObject Ok(QJsonObject extra = {}) {
  extra.insert("ok", true);
  return extra;
}

}  // namespace

TControlService::TControlService(THttpService& http, TPushServer& push, TRequestLog& log,
                                 TServiceState& state, QString httpBase)
    : FHttp(http), FPush(push), FLog(log), FState(state), FHttpBase(std::move(httpBase)) {}

void TControlService::Install(httplib::Server& server) {
  using httplib::Request;
  using httplib::Response;
  server.Get("/health", [this](const Request&, Response& res) {
    Reply(res, Ok({{"inFlight", FHttp.InFlight()}}));
  });

  // The body is checked in this order: rawBase64 is sent as given, without framing; otherwise
  // rids, then a string message, then an object message. "queue" defaults to true.
  server.Post("/push", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    const QString user = body.value("user").toString();
    const bool queue = body.value("queue").toBool(true);
    QByteArray bytes;
    if (body.contains("rawBase64")) {
      bytes = QByteArray::fromBase64(body.value("rawBase64").toString().toLatin1());
    } else if (body.contains("rids")) {
      // A resource list of the catalogue under the given kind, e.g. "RecommendList".
      QJsonArray list;
      // Every rid is checked as it is read, and the first unknown one fails the request before
      // anything is sent.
      for (const auto& v : body.value("rids").toArray()) {
        if (!TCatalogue::Demo().Find(v.toString()))
          return Fail(res, QStringLiteral("unknown rid ") + v.toString());
        list.append(FHttp.ResourceForUser(v.toString(), user, FHttpBase));
      }
      // "kind" defaults to "ResourceUpdate".
      const QJsonObject message{{"code", 1},
                                {"message", body.value("kind").toString(QStringLiteral("ResourceUpdate"))},
                                {"result", list}};
      bytes = TPushServer::Frame(QJsonDocument(message).toJson(QJsonDocument::Compact));
    } else if (body.value("message").isString()) {
      bytes = TPushServer::Frame(body.value("message").toString().toUtf8());
    } else if (body.value("message").isObject()) {
      bytes =
          TPushServer::Frame(QJsonDocument(body.value("message").toObject()).toJson(QJsonDocument::Compact));
    } else {
      return Fail(res, QStringLiteral("need \"message\", \"rids\" or \"rawBase64\""));
    }
    Reply(res, Ok({{"delivered", FPush.Send(user, bytes, queue)}}));
  });
  server.Post("/push/drop", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    Reply(res, Ok({{"dropped", FPush.Drop(body.value("user").toString())}}));
  });
  server.Post("/push/echo", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    // The mode must be one of the four names exactly. Any other value, including a missing one, is
    // rejected.
    static const QMap<QString, TEchoMode> kModes = {{"none", TEchoMode::None},
                                                    {"space", TEchoMode::Space},
                                                    {"newline", TEchoMode::Newline},
                                                    {"alternate", TEchoMode::Alternate}};
    const QString mode = body.value("mode").toString();
    if (!kModes.contains(mode)) return Fail(res, QStringLiteral("mode: none, space, newline or alternate"));
    FPush.SetEchoMode(kModes.value(mode));
    Reply(res, Ok());
  });
  server.Get("/push/status", [this](const Request&, Response& res) { Reply(res, FPush.Status()); });

  server.Post("/fail", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    const QString path = body.value("path").toString();
    QString error;
    const auto failure = TFailure::FromJson(body, &error);
    // A missing path is reported before any error from parsing the failure.
    if (path.isEmpty() || !failure)
      return Fail(res, path.isEmpty() ? QStringLiteral("need \"path\"") : error);
    FLog.Inject(path, *failure);
    Reply(res, Ok());
  });

  server.Post("/version", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    FHttp.SetVersionReply(body);
    Reply(res, Ok());
  });
  server.Get("/version", [this](const Request&, Response& res) { Reply(res, FHttp.VersionReply()); });
  server.Post("/clock", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    // A missing offsetMs reads as 0, and a missing timeAsNumber as false. The reply shows the
    // service's time after the change.
    FHttp.SetClockOffsetMs(static_cast<qint64>(body.value("offsetMs").toDouble()));
    FHttp.SetTimeAsNumber(body.value("timeAsNumber").toBool());
    Reply(res, Ok({{"now", static_cast<double>(FHttp.NowMs())}}));
  });

  server.Get("/requests", [this](const Request&, Response& res) { Reply(res, FLog.ToJson()); });
  // DELETE and POST /requests/clear do the same thing, for clients that cannot send DELETE.
  server.Delete("/requests", [this](const Request&, Response& res) {
    FLog.Clear();
    Reply(res, Ok());
  });
  server.Post("/requests/clear", [this](const Request&, Response& res) {
    FLog.Clear();
    Reply(res, Ok());
  });

  // This clears the log and injected failures, then the HTTP settings, the push server and the
  // stored state.
  server.Post("/reset", [this](const Request&, Response& res) {
    FLog.Clear();
    FLog.ClearFailures();
    FHttp.ResetSettings();
    FPush.Reset();
    FState.Reset();
    Reply(res, Ok());
  });

  // News for a resource: its followers get the update count raised and,
  // when connected, a pushed follow-list update.
  server.Post("/news", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    const QString rid = body.value("rid").toString();
    // The count defaults to 1, and values below 1 are rejected. "push" defaults to true.
    const int count = body.value("count").toInt(1);
    if (!TCatalogue::Demo().Find(rid) || count < 1)
      return Fail(res, QStringLiteral("unknown rid or bad count"));
    const QStringList followers = FHttp.AnnounceNews(rid, count, FHttpBase, body.value("push").toBool(true));
    Reply(res, Ok({{"followers", QJsonArray::fromStringList(followers)}}));
  });

  server.Get(R"(/users/([^/]+))", [this](const Request& req, Response& res) {
    // The regex captures one path segment with no slash as the user name.
    const QString name = QString::fromStdString(req.matches[1]);
    QJsonObject out;
    FState.Change([&](TStateData& data) {
      const TUserState& u = FState.User(data, name);
      QJsonObject updates;
      // Update counts are copied into a JSON object keyed as stored.
      for (auto it = u.updates.begin(); it != u.updates.end(); ++it) updates.insert(it.key(), it.value());
      QJsonArray history;
      for (const TProgress& p : u.history)
        history.append(QJsonObject{{"rid", p.rid},
                                   {"episode", p.episode},
                                   {"minEpisode", p.minEpisode},
                                   {"duration", p.duration},
                                   {"site", p.site},
                                   {"dateCreated", p.dateCreated}});
      QJsonArray bindings;
      // Bindings live in the shared state, not per user, so they are filtered by nickname.
      for (const TBinding& b : data.bindings)
        if (b.nickname == name) bindings.append(QJsonObject{{"idstr", b.idstr}, {"source", b.source}});
      out = QJsonObject{{"follows", QJsonArray::fromStringList(u.follows)},
                        {"updates", updates},
                        {"history", history},
                        {"bindings", bindings}};
      return true;
    });
    Reply(res, out);
  });
  server.Post(R"(/users/([^/]+)/follows)", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    const QString name = QString::fromStdString(req.matches[1]);
    QStringList rids;
    // All rids are checked before any state changes, so a bad rid leaves the user untouched.
    for (const auto& v : body.value("rids").toArray()) {
      if (!TCatalogue::Demo().Find(v.toString()))
        return Fail(res, QStringLiteral("unknown rid ") + v.toString());
      rids.append(v.toString());
    }
    const QJsonObject updates = body.value("updates").toObject();
    FState.Change([&](TStateData& data) {
      TUserState& u = FState.User(data, name);
      // Follows and updates are replaced wholesale. Update keys are not checked against the
      // catalogue.
      u.follows = rids;
      u.updates.clear();
      for (auto it = updates.begin(); it != updates.end(); ++it)
        u.updates.insert(it.key(), it.value().toInt());
      return true;
    });
    Reply(res, Ok());
  });
  // The play history, newest first: {"rids": [...]} with episode "1" each.
  server.Post(R"(/users/([^/]+)/history)", [this](const Request& req, Response& res) {
    QJsonObject body;
    if (!ReadBody(req, res, &body)) return;
    const QString name = QString::fromStdString(req.matches[1]);
    QList<TProgress> history;
    for (const auto& v : body.value("rids").toArray()) {
      if (!TCatalogue::Demo().Find(v.toString()))
        return Fail(res, QStringLiteral("unknown rid ") + v.toString());
      // Each entry has episode "1", minEpisode and duration "0", and an empty site and creation
      // date.
      history.append(TProgress{v.toString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                               QString(), QString()});
    }
    FState.Change([&](TStateData& data) {
      FState.User(data, name).history = history;
      return true;
    });
    Reply(res, Ok());
  });
}

}  // namespace zefo::refsvc
