// Reading what a test expects to find in the registry: whether a key exists, its string
// and number values, its subkeys. The view the probe reads and the answer for a missing
// value are chosen once per probe, so every reading in a test file agrees on them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

enum class RegistryView {
    Own,      // the calling program's view (a 32-bit program sees the 32-bit one)
    Force64,  // the 64-bit view from either architecture
};

class RegistryProbe {
public:
    // `missingString` and `missingNumber` stand for a value that is absent or of another type.
    RegistryProbe(RegistryView view, std::wstring missingString, DWORD missingNumber);

    bool KeyExists(HKEY root, const std::wstring& path) const;
    std::wstring StringValue(HKEY root, const std::wstring& path, const wchar_t* name) const;
    DWORD NumberValue(HKEY root, const std::wstring& path, const wchar_t* name) const;
    // The names of the key's subkeys in the registry's order; none when the key is missing.
    std::vector<std::wstring> SubkeyNames(HKEY root, const std::wstring& path) const;

private:
    REGSAM m_viewAccess;
    DWORD m_viewFlags;
    std::wstring m_missingString;
    DWORD m_missingNumber;
};

}  // namespace TestSupport
