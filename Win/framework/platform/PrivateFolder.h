// A folder only the current user can open: for files that hold what the user would not
// want other accounts of the machine to read (the memory of their programs in a minidump).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Util {

// The DACL of such a folder: full control for the current user and for SYSTEM, and for
// the AppContainer the process runs in, if any, inherited by everything inside. Throws
// Win32Exception naming the security step that failed.
std::vector<BYTE> PrivateFolderAcl();
// The same with the given AppContainer SID (empty: none) in place of the process's.
std::vector<BYTE> PrivateFolderAcl(const std::vector<BYTE>& appContainerSid);

// Creates the folder with a DACL of its own that takes nothing from its parent: full
// control for the current user and for SYSTEM (which the system's own services, backups
// among them, need), and for the process's AppContainer, inherited by everything created
// inside. The parent must exist.
// False when the folder was there already (it is left as it is); throws Win32Exception
// "Failed to create folder <path>" or naming the security step that failed.
bool CreatePrivateFolder(const std::wstring& path);

}  // namespace Util
