#pragma once
// Process start: single instance, log configuration, delay, required
// files, process-wide objects, windows, event loop.

#include <QStringList>

namespace zefo {

// Files this build loads from beside the executable (none: every library is
// linked from the system). The check stays so a packaged build can list them.
QStringList RequiredFiles();

// Runs the whole process; returns its exit code. args excludes the program.
int RunZefo(int& argc, char** argv);

}  // namespace zefo
