// Linked into the test programs that run Qt WebEngine. Under the address
// sanitizer, Chromium inside WebEngine deletes some objects through a base of
// another size and keeps some allocations for the process's life; neither is
// ours, so those reports are turned off for these programs only. Our own
// frames are still checked in full.

extern "C" {

const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\n"
         "leak:libfontconfig.so\n";
}

}  // extern "C"
