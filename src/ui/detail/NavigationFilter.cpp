#include "ui/detail/NavigationFilter.h"

#include <QUrl>

namespace zefo {

TNavigation BeforeNavigate(const QString& url, bool topFrame, const QString& playPage) {
  if (!topFrame) return TNavigation::Pass;
  if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    // Only the play page is ever loaded from a file: a site page that sends
    // the view to another local file is stopped.
    return QUrl(url).adjusted(QUrl::NormalizePathSegments) ==
                   QUrl(playPage).adjusted(QUrl::NormalizePathSegments)
               ? TNavigation::Pass
               : TNavigation::Cancel;
  }
  // A scheme of fewer than four letters (or none) is left alone.
  const qsizetype colon = url.indexOf(QLatin1Char(':'));
  if (colon < 0 || colon < 4) return TNavigation::Pass;
  if (url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
      url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
    return TNavigation::ShowAddress;
  if (url.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) return TNavigation::Cancel;
  return TNavigation::Pass;
}

}  // namespace zefo
