#pragma once
// Whether the system's package manager installed this program (and so
// updates it): its package puts kPackageMarker beside the program, in a
// folder the user cannot write to.

namespace zefo {

inline constexpr const char* kPackageMarker = "package-managed";

// True when kPackageMarker stands in the program's own folder.
bool UpdatedByPackageManager();

}  // namespace zefo
