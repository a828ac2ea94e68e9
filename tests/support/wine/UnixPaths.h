// The Unix side of Wine's drives, for tests that start Unix programs or make what only
// Unix can make (a symbolic link).
#pragma once

#include <string>

namespace TestSupport {

// The Unix path Wine maps `path` to. Throws std::runtime_error outside Wine.
std::string UnixPathOf(const std::wstring& path);

// Makes `link` a Unix symbolic link to `target` (both Windows paths) with ln -s, and waits
// until it is there. Throws std::runtime_error when it cannot.
void MakeUnixSymbolicLink(const std::wstring& target, const std::wstring& link);

// Removes the Unix symbolic link `link` (a Windows path) with rm, and waits until it is gone:
// a Windows program's deletion of it would, under Wine, delete what it points to.
void RemoveUnixSymbolicLink(const std::wstring& link);

}  // namespace TestSupport
