// What a folder holds, as one search of it lists it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Util {

// The folder's files and folders, without "." and ".."; empty when the folder cannot be
// searched (gone, or closed to us).
std::vector<WIN32_FIND_DATAW> FolderEntries(const std::wstring& folder);

}  // namespace Util
