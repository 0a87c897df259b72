#pragma once
// Whole-file writes that either land completely or leave the old file as it
// was: written beside the target, every byte checked, synced, then renamed
// into place. A full disk or a file-size limit never truncates a file.

#include <QByteArray>
#include <QString>
#include <memory>

class QSaveFile;

namespace zefo {

// False (with the reason in *error) when any step failed; the target then
// still holds its old content (or is still missing). With sync the data is
// on the disk before the rename, for files that must survive a power cut
// (settings); a poster that is lost can be downloaded again.
enum class TSync { No, Yes };
[[nodiscard]] bool WriteFileAtomically(const QString& path, const QByteArray& data, TSync sync,
                                       QString* error = nullptr);

// The same for a file that arrives in pieces (a download): written beside
// the target, renamed into place by Commit, and dropped when it never is.
class TAtomicFileWriter {
 public:
  explicit TAtomicFileWriter(const QString& path);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  [[nodiscard]] bool Open(QString* error = nullptr);
  // Every byte or false.
  [[nodiscard]] bool Write(const char* data, qint64 size, QString* error = nullptr);
  [[nodiscard]] bool Commit(TSync sync, QString* error = nullptr);
  // What was written goes; the target stays as it was.
  void Discard();

 private:
  bool Fail(const QString& step, QString* error);

  std::unique_ptr<QSaveFile> FFile;
};

}  // namespace zefo
