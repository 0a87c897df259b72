#pragma once
// The latest-version reply: one object (no envelope) with four text fields.

#include <QString>
#include <optional>

namespace zefo {

struct TUpdateInfo {
  QString Version;
  QString Url;
  QString Description;
  QString MinSupportVersion;
};

enum class TVersionReply { Ok, NotJson, MissingField };

// Reads "versionNumber", "downloadUrl", "description", "minSupportVersion".
TVersionReply ParseLatestVersion(const QString& text, TUpdateInfo& info);

}  // namespace zefo
