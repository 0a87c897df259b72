#pragma once
// Test environment: every test process runs with its own XDG folders below
// a fresh temporary folder, never the real home.

#include <QString>

namespace zefo::test {

// The temporary root of this test process (removed at exit).
QString TestRoot();
// A fresh, empty folder below the root.
QString MakeTempDir(const QString& hint = QStringLiteral("t"));
// Points XDG_DATA_HOME / XDG_CONFIG_HOME / XDG_RUNTIME_DIR at fresh folders.
void UseFreshXdgFolders();
// Folder of the built executables (zefo, zefo-refservice).
QString BinDir();

}  // namespace zefo::test
