// Writes a read registry script into the registry, or removes what it describes.
#pragma once

#include "RegistryScript.h"

#include <vector>

namespace ComLib {

// Registration: ForceRemove keys are deleted first, then every key is created and
// its values set. Removal: ForceRemove keys go with all their contents; NoRemove
// keys stay (what the script names inside them is removed); other keys lose the
// values the script names and go once nothing is left in them. Keys and values that
// are missing are skipped. Throws Util::Win32Exception naming the key on the first
// registry failure; what was done before it stays.
void RegisterScript(const std::vector<RegistryScriptRoot>& roots);
void UnregisterScript(const std::vector<RegistryScriptRoot>& roots);

}  // namespace ComLib
