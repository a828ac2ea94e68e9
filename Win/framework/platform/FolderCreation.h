// Creating a folder together with the parents it lacks.
#pragma once

#include <string>

namespace Util {

// Creates the folder and, first, the parents it lacks, nearest first: folders above the
// first one there are never touched (an AppContainer's process may not even look at them).
// A folder already there is left as it is. Throws Win32Exception "Failed to create folder
// <path>" naming the folder that could not be made.
void CreateFolderIfMissing(const std::wstring& path);

}  // namespace Util
