#pragma once
// The latest-version reply: one object (no envelope) with four text fields,
// and optionally the installer's SHA-256 digest.

#include <QString>
#include <optional>

namespace zefo {

struct TUpdateInfo {
  QString Version;
  QString Url;
  QString Description;
  QString MinSupportVersion;
  // Hex SHA-256 of the installer at Url; empty when the reply carries none.
  QString Sha256;
};

enum class TVersionReply { Ok, NotJson, MissingField };

// Reads "versionNumber", "downloadUrl", "description", "minSupportVersion",
// and "sha256" when it is there as text.
TVersionReply ParseLatestVersion(const QString& text, TUpdateInfo& info);

}  // namespace zefo
