#pragma once
// Whole-file writes that either land completely or leave the old file as it
// was: written beside the target, every byte checked, synced, then renamed
// into place. A full disk or a file-size limit never truncates a file.

#include <QByteArray>
#include <QString>

namespace zefo {

// False (with the reason in *error) when any step failed; the target then
// still holds its old content (or is still missing). With sync the data is
// on the disk before the rename, for files that must survive a power cut
// (settings); a poster that is lost can be downloaded again.
enum class TSync { No, Yes };
[[nodiscard]] bool WriteFileAtomically(const QString& path, const QByteArray& data, TSync sync,
                                       QString* error = nullptr);

}  // namespace zefo
