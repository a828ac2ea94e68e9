// Links, junctions and other reparse points: what a store of the user's files must not
// follow out of itself.
#pragma once

#include <string>

namespace Util {

// Whether the file or folder at `path` is itself a reparse point (a symbolic link, a
// junction, a mount point); false when it is not there.
bool IsReparsePoint(const std::wstring& path);

}  // namespace Util
