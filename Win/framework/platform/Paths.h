// Paths of the framework's own files and folders: the long path of a module, the long
// form of a path or of its file name, the leaf and the joining of path texts, and the
// temporary folder.
#pragma once

#include <windows.h>

#include <string>

namespace Util {

// Full long path of the module's file (null: the process's executable): the loader's
// whole path (GetModuleLoaderPath) in its long form. Throws Win32Exception
// "GetModuleFileName failed", and what GetLongPath throws, so a long form of 260 or more
// units is refused, never cut.
std::wstring GetModulePathName(HMODULE module);

// The file name of the process's executable in its long form ("iexplore.exe"), looked up
// once per module instance: GetLongFileName of the loader's path. A program started
// through the short form of a path whose long form has 260 units or more is named too;
// GetModulePathName refuses such a path, and a load policy that asked it would refuse the
// add-on, with an error report, for the length of a folder's name.
std::wstring GetExecutableFileName();

// The last component of `path` in its long form, as its folder holds it: one look into
// that folder, where GetLongPath looks into every folder on the way. A path that does not
// exist or may not be read (errors 2, 3, 5) gives its own last component (GetPathLeaf);
// any other failure throws std::runtime_error.
std::wstring GetLongFileName(const std::wstring& path);

// Long form of `path`. A path that does not exist or may not be read (errors 2, 3, 5)
// comes back unchanged; any other failure, and a long form of 260 or more units, throws
// std::runtime_error.
std::wstring GetLongPath(const std::wstring& path);

// The last component of `path`, as the standard filesystem path class takes it apart; "."
// when it ends in a separator that is not its root; empty for a root alone.
std::wstring GetPathLeaf(const std::wstring& path);

// `path` without its last component and the separators before it, as the filesystem path
// class's parent_path gives it; a root alone, or an empty path, is its own parent.
std::wstring GetParentFolder(const std::wstring& path);

// `folder` and `name` joined, with a backslash between them only when neither side
// already has a separator there (nor the folder ends in a drive colon).
std::wstring CombinePath(const std::wstring& folder, const std::wstring& name);

// The temporary folder with its trailing backslash; "c:\" when the system does not deliver
// it within 260 units. Never throws.
std::wstring GetTempFolder();

// The system folder (System32, or its 32-bit view for a 32-bit process on 64-bit Windows)
// without a trailing backslash; empty when the system does not deliver it.
std::wstring GetSystemFolder();

}  // namespace Util
