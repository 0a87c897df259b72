/*
 * Makes a Unix stream socket pair, marking only the first end close-on-exec.
 */
#include "platform/SocketPair.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zefo {

bool OpenSocketPair(int& ours, int& theirs) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return false;
  // Both ends are closed when the flag cannot be set.
  if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  ours = fds[0];
  theirs = fds[1];
  return true;
}

}  // namespace zefo
