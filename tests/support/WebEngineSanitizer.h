#pragma once
// What the address sanitizer must not report for a program that runs Qt
// WebEngine: Chromium inside it deletes some objects through a base of
// another size and keeps some allocations for the process's life. Neither
// is ours; our own frames are still checked in full.

#include <QProcessEnvironment>

namespace zefo::test {

inline constexpr const char* kWebEngineAsanOptions = "new_delete_type_mismatch=0";
inline constexpr const char* kWebEngineLeakSuppressions =
    "leak:libQt6WebEngineCore.so\n"
    "leak:libfontconfig.so\n";

// The sanitizer's options for a client process (the zefo executable) that
// a test starts. Leaks are not looked for: what the libraries under
// WebEngine keep at exit is reported from modules already unloaded, beyond
// suppressing; the client's own code is leak-checked in the tests that run
// it in process, and the soak run watches its memory over time. Every other
// check stays on, the one-definition check too: the client and its web
// windows' module share one copy of each library.
inline void AddClientSanitizerOptions(QProcessEnvironment& env) {
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             QString::fromLatin1(kWebEngineAsanOptions) + QStringLiteral(":detect_leaks=0"));
}

}  // namespace zefo::test
