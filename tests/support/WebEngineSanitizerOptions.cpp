// Linked into the test programs that run Qt WebEngine in their own process:
// the sanitizer's options for WebEngine (see WebEngineSanitizer.h).

#include "WebEngineSanitizer.h"

extern "C" {

const char* __asan_default_options() { return zefo::test::kWebEngineAsanOptions; }

const char* __lsan_default_suppressions() { return zefo::test::kWebEngineLeakSuppressions; }

}  // extern "C"
