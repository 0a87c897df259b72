#pragma once
// The login result a login page hands over: who logged in with which
// provider account, and whether that account is bound to a service account.

#include <QString>
#include <optional>

namespace zefo {

struct TLoginResult {
  QString name;       // display name
  QString idstr;      // provider account id
  bool bind = false;  // already bound to a service account
  QString nickname;   // that account's login name (when bound)
  QString avatarUrl;  // "avatar_large", else "profileImageUrl"
};

// Nothing, with `error` set, for text that is not such a result: not JSON, no
// "user" array or an empty one, members of the wrong type, a bound account
// without its login name, or an id or login name with control characters
// (they would end the header or the push line they are sent in).
std::optional<TLoginResult> ParseLoginResult(const QString& json, QString* error);

// What the log may say about a login: whether the account is bound and
// its login name cut to a few characters. Never the provider's id, the
// display name, a picture address or anything else the page handed over
// (a reply may carry tokens).
QString LoginResultSummary(const TLoginResult& result);

// A name cut to its first `keep` characters, "…" marking the cut.
QString ShortenedName(const QString& name, int keep = 3);

}  // namespace zefo
