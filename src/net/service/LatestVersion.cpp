#include "net/service/LatestVersion.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zefo {

TVersionReply ParseLatestVersion(const QString& text, TUpdateInfo& info) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return TVersionReply::NotJson;
  const QJsonObject o = doc.object();
  for (const char* key : {"versionNumber", "downloadUrl", "description", "minSupportVersion"})
    if (!o.value(QLatin1String(key)).isString()) return TVersionReply::MissingField;
  info.Version = o.value(QLatin1String("versionNumber")).toString();
  info.Url = o.value(QLatin1String("downloadUrl")).toString();
  info.Description = o.value(QLatin1String("description")).toString();
  info.MinSupportVersion = o.value(QLatin1String("minSupportVersion")).toString();
  // Optional: older services send no digest. One that is there but no text
  // is kept as given, so the download is refused instead of left unchecked.
  info.Sha256Given = o.contains(QLatin1String("sha256"));
  info.Sha256 = o.value(QLatin1String("sha256")).toString();
  return TVersionReply::Ok;
}

}  // namespace zefo
