#include "platform/ProcessLauncher.h"

#include <QProcess>

namespace zefo {

bool StartDetachedProcess(const QString& program, const QStringList& args, const QString& workDir,
                          QString* error, qint64* pid) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(args);
  if (!workDir.isEmpty()) process.setWorkingDirectory(workDir);
  // The child holds none of our streams: it runs on after the client ends.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (process.startDetached(pid)) return true;
  if (error) *error = process.errorString();
  return false;
}

}  // namespace zefo
