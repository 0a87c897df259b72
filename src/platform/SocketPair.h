#pragma once
// A connected pair of local stream sockets, one end for a child process to
// inherit: nothing on the file system another user's process could reach.

namespace zefo {

// `ours` is closed on exec; `theirs` is inherited by a child started later
// (close it here once the child runs). False when no pair could be made.
[[nodiscard]] bool OpenSocketPair(int& ours, int& theirs);

}  // namespace zefo
