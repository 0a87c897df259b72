/*
 * Checks a signed request's headers against a token made from a shared salt. CheckSignature runs
 * its checks in a fixed order and reports the first one that fails as the verdict, with "ok" when
 * all pass.
 */
#include "Signing.h"

#include <QCryptographicHash>
#include <cstdlib>

#include "Protocol.h"

namespace zefo::refsvc {

// Header names match without regard to case; the first match wins, and an absent header gives an
// empty value.
QByteArray HeaderValue(const THeaderList& headers, const QByteArray& name) {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

static bool HasHeader(const THeaderList& headers, const QByteArray& name) {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The user goes into the hashed text twice. The result is 32 upper-case hex digits and is compared
// exactly, so a lower-case token fails.
QByteArray MakeToken(const QByteArray& salt, const QByteArray& user, const QByteArray& channel,
                     const QByteArray& machine, const QByteArray& time) {
  const QByteArray text = salt + user + channel + machine + user + time;
  return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper();
}

TSignCheck CheckSignature(const THeaderList& headers, const QByteArray& salt, int64_t serviceNowMs) {
  TSignCheck check;
  const QByteArray user = HeaderValue(headers, kHeaderUser);
  check.user = QString::fromUtf8(user);
  // check.user is set even when a check fails, so the log can name who sent the request.
  if (!HasHeader(headers, kHeaderTime) || !HasHeader(headers, kHeaderToken)) {
    check.verdict = QStringLiteral("missing-header");
    return check;
  }
  // Empty values are not sent, so an absent header stands for an empty one.
  if (HeaderValue(headers, kHeaderJson) != user || HeaderValue(headers, kHeaderService) != user) {
    check.verdict = QStringLiteral("name-mismatch");
    return check;
  }
  const QByteArray time = HeaderValue(headers, kHeaderTime);
  bool numeric = false;
  const qlonglong stamp = time.toLongLong(&numeric);
  if (!numeric) {
    check.verdict = QStringLiteral("bad-time");
    return check;
  }
  // Example: with the clock at 1,000,600,000 a stamp of 1,000,000,000 is exactly 600,000 ms off
  // and passes; one millisecond earlier fails.
  if (std::llabs(stamp - serviceNowMs) > kMaxClockSkewMs) {
    check.verdict = QStringLiteral("stale-time");
    return check;
  }
  const QByteArray expected =
      MakeToken(salt, user, HeaderValue(headers, kHeaderChannel), HeaderValue(headers, kHeaderMachine), time);
  if (HeaderValue(headers, kHeaderToken) != expected) {
    check.verdict = QStringLiteral("bad-token");
    return check;
  }
  check.ok = true;
  check.verdict = QStringLiteral("ok");
  return check;
}

}  // namespace zefo::refsvc
