#include "net/service/ServicePages.h"

#include <QUrl>

#include "net/service/NetProtocol.h"
#include "shell/ServiceConfig.h"

namespace zefo {

QString LibraryPageUrl(bool firstLogin) {
  return ServiceConfig::ServiceUrl() + QLatin1String(firstLogin ? proto::kPageBeginner : proto::kPageLibrary);
}

QString FeedbackPageUrl(const QString& thirdName) {
  const QString post = ServiceConfig::ForumUrl() + QLatin1String(proto::kPageForumPost);
  // The name is encoded too: one holding "&" or "#" must not add to the query.
  return ServiceConfig::ServiceUrl() +
         QString::fromLatin1(proto::kPageConnectAuto)
             .arg(QString::fromLatin1(QUrl::toPercentEncoding(thirdName))) +
         QString::fromLatin1(QUrl::toPercentEncoding(post));
}

}  // namespace zefo
