/*
 * Tells whether the package marker file stands in the running program's own folder.
 */
#include "platform/PackageManaged.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zefo {

bool UpdatedByPackageManager() {
  return QFileInfo::exists(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QLatin1String(kPackageMarker));
}

}  // namespace zefo
