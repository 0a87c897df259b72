#pragma once
// Checks the identity headers and token of a signed request. The service
// computes the token itself from the shared salt; it shares no code with
// the client.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

namespace zefo::refsvc {

using THeaderList = QList<QPair<QByteArray, QByteArray>>;

struct TSignCheck {
  bool ok = false;
  QString verdict;  // "ok", "missing-header", "name-mismatch", "bad-time", "stale-time", "bad-token"
  QString user;     // the "username" header (empty when not sent)
};

// First value of a header, the name compared ignoring case; empty if absent.
QByteArray HeaderValue(const THeaderList& headers, const QByteArray& name);

// Uppercase hex MD5 of salt + user + channel + machine + user + time.
[[nodiscard]] QByteArray MakeToken(const QByteArray& salt, const QByteArray& user, const QByteArray& channel,
                                   const QByteArray& machine, const QByteArray& time);

[[nodiscard]] TSignCheck CheckSignature(const THeaderList& headers, const QByteArray& salt,
                                        int64_t serviceNowMs);

}  // namespace zefo::refsvc
