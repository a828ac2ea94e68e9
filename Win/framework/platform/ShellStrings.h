// Texts that the shell and COM hand out in memory of the COM allocator: known-folder
// paths and the text form of class identifiers. Finding nothing is a normal answer
// here, so neither helper throws.
#pragma once

#include <windows.h>

#include <string>

namespace Util {

// The folder's path, or empty when the system does not have the folder.
std::wstring GetKnownFolder(REFGUID folderId);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or empty when COM cannot convert it.
std::wstring GetCLSIDString(REFCLSID clsid);

}  // namespace Util
