// The import tables of a module image mapped in this process (loaded, or mapped without
// its imports resolved): the DLLs it names, each in table order.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

// The descriptors of the DLLs the image imports at load.
std::vector<const IMAGE_IMPORT_DESCRIPTOR*> ImportDescriptors(const BYTE* image);

// The names of the DLLs it imports, at load and on first use (its delay-load table).
std::vector<std::string> ImportedDllNames(const BYTE* image);

}  // namespace TestSupport
