#include "platform/AtomicFile.h"

#include <unistd.h>

#include <QSaveFile>

namespace zefo {

TAtomicFileWriter::TAtomicFileWriter(const QString& path) : FFile(std::make_unique<QSaveFile>(path)) {}

TAtomicFileWriter::~TAtomicFileWriter() { Discard(); }

bool TAtomicFileWriter::Fail(const QString& step, QString* error) {
  if (error) *error = step + QStringLiteral(": ") + FFile->errorString();
  Discard();
  return false;
}

void TAtomicFileWriter::Discard() {
  if (!FFile->isOpen()) return;
  // The temporary file goes with its object (QSaveFile must not be closed
  // by hand); the target is left as it was.
  const QString path = FFile->fileName();
  FFile->cancelWriting();
  FFile = std::make_unique<QSaveFile>(path);
}

bool TAtomicFileWriter::Open(QString* error) {
  // Unbuffered, so a short write shows in the count of the write itself and
  // not in a flush whose failure commit() may not report.
  if (!FFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Fail(QStringLiteral("open"), error);
  return true;
}

bool TAtomicFileWriter::Write(const char* data, qint64 size, QString* error) {
  if (!FFile->isOpen()) return Fail(QStringLiteral("write"), error);
  qint64 written = 0;
  while (written < size) {
    const qint64 n = FFile->write(data + written, size - written);
    if (n <= 0) return Fail(QStringLiteral("write"), error);
    written += n;
  }
  return true;
}

bool TAtomicFileWriter::Commit(TSync sync, QString* error) {
  if (!FFile->isOpen()) return Fail(QStringLiteral("commit"), error);
  if (!FFile->flush() || FFile->error() != QFileDevice::NoError) return Fail(QStringLiteral("flush"), error);
  // On disk before the rename: a crash right after never shows an empty file.
  if (sync == TSync::Yes && ::fsync(FFile->handle()) != 0) return Fail(QStringLiteral("sync"), error);
  if (!FFile->commit() || FFile->error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("commit: ") + FFile->errorString();
    return false;
  }
  return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, TSync sync, QString* error) {
  TAtomicFileWriter file(path);
  return file.Open(error) && file.Write(data.constData(), data.size(), error) && file.Commit(sync, error);
}

}  // namespace zefo
