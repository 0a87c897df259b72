#pragma once
// What the reference-service tests use to talk to it like a client would:
// signed HTTP requests over loopback (the token computed here, from the
// same salt the build gives the service).

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <string>

#include "RefService.h"

namespace zefo::test {

inline const char* kTestSalt = ZEFO_TEST_TOKEN_SALT;

inline std::string Token(const std::string& user, const std::string& channel, const std::string& machine,
                         const std::string& time) {
  const QByteArray text =
      QByteArray(kTestSalt) + QByteArray::fromStdString(user + channel + machine + user + time);
  return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper().toStdString();
}

// The headers a signed request carries, in the client's order; empty values left out.
inline httplib::Headers SignedHeaders(const std::string& user, const std::string& channel = {},
                                      const std::string& machine = {}) {
  const std::string time = std::to_string(QDateTime::currentMSecsSinceEpoch());
  httplib::Headers h;
  auto add = [&h](const char* name, const std::string& value) {
    if (!value.empty()) h.emplace(name, value);
  };
  add("username", user);
  add("channel", channel);
  add("machine", machine);
  add("json", user);
  add("service", user);
  add("time", time);
  add("token", Token(user, channel, machine, time));
  return h;
}

struct TReply {
  int status = 0;  // 0: no reply
  std::string body;
  std::string contentType;
  std::string location;  // of a redirect
  QJsonObject Json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }
};

inline TReply Send(RefService& svc, const std::string& method, const std::string& target,
                   const httplib::Headers& headers = {}, const std::string& body = {},
                   const char* contentType = "application/x-www-form-urlencoded") {
  httplib::Client client("127.0.0.1", svc.HttpPort());
  client.set_read_timeout(10, 0);
  httplib::Result r = method == "GET"    ? client.Get(target, headers)
                      : method == "POST" ? client.Post(target, headers, body, contentType)
                                         : client.Put(target, headers, body, contentType);
  if (!r) return {};
  return {r->status, r->body, r->get_header_value("Content-Type"), r->get_header_value("Location")};
}

}  // namespace zefo::test
