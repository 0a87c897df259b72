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
  // The installer's SHA-256 in hex, when the reply carries "sha256"
  // (Sha256Given). Given, it must be 64 hexadecimal digits: anything else
  // (blank text, a number, null) refuses the download rather than skipping
  // the check.
  bool Sha256Given = false;
  QString Sha256;
};

enum class TVersionReply { Ok, NotJson, MissingField };

// Reads "versionNumber", "downloadUrl", "description", "minSupportVersion",
// and "sha256" when it is there (its text, or empty when it is no text).
TVersionReply ParseLatestVersion(const QString& text, TUpdateInfo& info);

}  // namespace zefo
