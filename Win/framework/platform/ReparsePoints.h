// Links, junctions and other reparse points: what a store of the user's files must not
// follow out of itself.
#pragma once

#include "base/AutoCloseHandle.h"

#include <windows.h>

#include <string>

namespace Util {

// Whether the file or folder at `path` is itself a reparse point (a symbolic link, a
// junction, a mount point); false when it is not there.
bool IsReparsePoint(const std::wstring& path);

// The file at `path` itself, as CreateFileW opens it with `access`, `share`, `disposition`
// and `flags`, but never through a link: a reparse point there gives an invalid handle
// with the last error ERROR_CANT_ACCESS_FILE. The handle is checked, not the path, so that
// a link put in the file's place after a look at it is not followed either.
AutoCloseFileHandle OpenFileItself(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                                   DWORD flags = 0);

}  // namespace Util
