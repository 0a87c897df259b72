#pragma once
// Starting another program that outlives the client (the downloaded
// installer): detached, with its arguments passed as they are, never through
// a shell.

#include <QString>
#include <QStringList>

namespace zefo {

// Starts program with args in workDir (empty: the current folder). False
// (with the reason in *error) when it could not be started.
[[nodiscard]] bool StartDetachedProcess(const QString& program, const QStringList& args,
                                        const QString& workDir = QString(), QString* error = nullptr,
                                        qint64* pid = nullptr);

}  // namespace zefo
