#pragma once
// Files the service hands out: posters (PNG, JPEG, one GIF, one missing),
// avatars and the installer of the self-update. Made in memory at start.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>

namespace zefo::refsvc {

struct TServedFile {
  QByteArray bytes;
  QByteArray contentType;
};

class TAssets {
 public:
  TAssets();
  // By file name, e.g. "10001.png"; nothing for unknown names.
  std::optional<TServedFile> Poster(const QString& name) const;
  std::optional<TServedFile> Avatar(const QString& name) const;
  const QByteArray& Installer() const { return FInstaller; }
  // A real installer in place of the stand-in.
  void SetInstaller(QByteArray bytes) { FInstaller = std::move(bytes); }
  QString InstallerSha256() const;

 private:
  QMap<QString, TServedFile> FPosters, FAvatars;
  QByteArray FInstaller;
};

}  // namespace zefo::refsvc
