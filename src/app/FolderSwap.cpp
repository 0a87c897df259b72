// zefo-folder-swap NEW TARGET
//
// Puts the folder NEW in the place of TARGET in one step, for the bundle's
// installer: the two names are exchanged by the kernel (renameat2 with
// RENAME_EXCHANGE), so whoever looks, and a crash at any moment, finds either
// the whole old folder or the whole new one at TARGET. The old folder is left
// at NEW for the caller to remove. When TARGET does not exist yet, NEW is
// renamed to it, which is one step as well.
//
// Both must be on one file system (the installer puts NEW beside TARGET).
// Exit code: 0 done, 1 nothing changed (the reason on stderr), 2 usage.

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: zefo-folder-swap NEW TARGET\n", stderr);
    return 2;
  }
  const char* fresh = argv[1];
  const char* target = argv[2];
  struct stat st {};
  if (lstat(fresh, &st) != 0 || !S_ISDIR(st.st_mode)) {
    fprintf(stderr, "zefo-folder-swap: %s is not a folder\n", fresh);
    return 1;
  }
  if (lstat(target, &st) != 0) {
    if (errno != ENOENT) {
      fprintf(stderr, "zefo-folder-swap: %s: %s\n", target, std::strerror(errno));
      return 1;
    }
    // RENAME_NOREPLACE: a folder that appeared meanwhile is not taken over.
    if (renameat2(AT_FDCWD, fresh, AT_FDCWD, target, RENAME_NOREPLACE) != 0) {
      fprintf(stderr, "zefo-folder-swap: %s -> %s: %s\n", fresh, target, std::strerror(errno));
      return 1;
    }
    return 0;
  }
  // A link at TARGET would be exchanged itself, not the folder it names.
  if (!S_ISDIR(st.st_mode)) {
    fprintf(stderr, "zefo-folder-swap: %s is not a folder\n", target);
    return 1;
  }
  if (renameat2(AT_FDCWD, fresh, AT_FDCWD, target, RENAME_EXCHANGE) != 0) {
    fprintf(stderr, "zefo-folder-swap: %s <-> %s: %s\n", fresh, target, std::strerror(errno));
    return 1;
  }
  return 0;
}
