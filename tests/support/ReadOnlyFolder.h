#pragma once
// A folder nothing can be written to while one of these lives: its
// permissions say so, and since permissions do not bind root (tests may run
// as root), a file-size limit of nothing stands in then, so every write of
// this process fails the same way. Keep its life short.

#include <unistd.h>

#include <QFile>
#include <QString>
#include <optional>

#include "FileSizeLimit.h"

namespace zefo::test {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const QString& path) : FPath(path), FOld(QFile::permissions(path)) {
    QFile::setPermissions(FPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (::geteuid() == 0) FLimit.emplace(0);
  }
  ~ReadOnlyFolder() {
    FLimit.reset();
    QFile::setPermissions(FPath, FOld);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  const QString FPath;
  const QFileDevice::Permissions FOld;
  std::optional<FileSizeLimit> FLimit;
};

}  // namespace zefo::test
