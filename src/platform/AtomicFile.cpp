#include "platform/AtomicFile.h"

#include <unistd.h>

#include <QSaveFile>

namespace zefo {

bool WriteFileAtomically(const QString& path, const QByteArray& data, TSync sync, QString* error) {
  QSaveFile file(path);
  auto fail = [&](const QString& step) {
    if (error) *error = step + QStringLiteral(": ") + file.errorString();
    file.cancelWriting();
    return false;
  };
  // Unbuffered, so a short write shows in the count of the write itself and
  // not in a flush whose failure commit() may not report.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(QStringLiteral("open"));
  qsizetype written = 0;
  while (written < data.size()) {
    const qint64 n = file.write(data.constData() + written, data.size() - written);
    if (n <= 0) return fail(QStringLiteral("write"));
    written += n;
  }
  if (!file.flush() || file.error() != QFileDevice::NoError) return fail(QStringLiteral("flush"));
  // On disk before the rename: a crash right after never shows an empty file.
  if (sync == TSync::Yes && ::fsync(file.handle()) != 0) return fail(QStringLiteral("sync"));
  if (!file.commit() || file.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("commit: ") + file.errorString();
    return false;
  }
  return true;
}

}  // namespace zefo
