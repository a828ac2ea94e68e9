// The keys of a registry path that a test is about to create: those missing when the
// object is made are removed again when it goes, so the registry is left as it was found.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

class CreatedRegistryKeys {
public:
    // Notes which keys of `path` (itself and its parents) do not exist yet. `view` is 0 or
    // KEY_WOW64_32KEY / KEY_WOW64_64KEY for keys below HKEY_LOCAL_MACHINE.
    CreatedRegistryKeys(HKEY root, const std::wstring& path, REGSAM view = 0);
    // Removes those keys, deepest first, each only while it holds neither subkeys nor
    // values: a key that gained content from anyone else stays, and with it its parents.
    ~CreatedRegistryKeys();

    CreatedRegistryKeys(const CreatedRegistryKeys&) = delete;
    CreatedRegistryKeys& operator=(const CreatedRegistryKeys&) = delete;

private:
    HKEY m_root;
    REGSAM m_view;
    std::vector<std::wstring> m_missingPaths;  // deepest first
};

}  // namespace TestSupport
