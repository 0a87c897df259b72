#pragma once
// What the address sanitizer must not report for a program that runs Qt
// WebEngine: Chromium inside it deletes some objects through a base of
// another size and keeps some allocations for the process's life. Neither
// is ours; our own frames are still checked in full.

#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include "TestEnv.h"

namespace zefo::test {

inline constexpr const char* kWebEngineAsanOptions = "new_delete_type_mismatch=0";
inline constexpr const char* kWebEngineLeakSuppressions =
    "leak:libQt6WebEngineCore.so\n"
    "leak:libfontconfig.so\n";

// The same for a client process (the zefo executable) started by a test.
// Its web windows' module carries copies of the client's libraries whose
// uses resolve to the client's own (the client exports them), so the
// sanitizer's one-definition check would stop the client when the module
// loads; it is off for these processes.
inline void AddClientSanitizerOptions(QProcessEnvironment& env) {
  static const QString suppressions = [] {
    const QString file = MakeTempDir(QStringLiteral("lsan")) + QStringLiteral("/webengine.supp");
    QFile f(file);
    if (f.open(QIODevice::WriteOnly)) f.write(kWebEngineLeakSuppressions);
    return file;
  }();
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             QString::fromLatin1(kWebEngineAsanOptions) + QStringLiteral(":detect_odr_violation=0"));
  env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
}

}  // namespace zefo::test
