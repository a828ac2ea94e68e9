// Reads machine-wide string settings from HKEY_LOCAL_MACHINE, always in the 32-bit view
// of the registry, so that 64-bit and 32-bit processes see the same values. "Nothing
// there" is an ordinary answer (false); real failures throw and name the key and value.
#pragma once

#include "comlib/CRegKey.h"

#include <string>

namespace Util {

class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // The root name to pass to Open.
    static std::wstring GetLocalMachineName();

    // Opens HKEY_LOCAL_MACHINE\<subKeyPath> for reading; `rootName` only names the key in
    // messages. False when the key does not exist and `mustExist` is false; any other
    // failure throws Win32Exception "Failed to open key <root>\<subKeyPath>". A failed
    // Open leaves an earlier open key in place.
    bool Open(bool mustExist, const std::wstring& rootName, const std::wstring& subKeyPath);

    // True with the text (REG_SZ or REG_EXPAND_SZ, unexpanded) in `value`; false when the
    // value is missing or not a NUL-terminated string. Other failures, such as a value of
    // more than 9,999 characters (error 234), throw Win32Exception
    // "Failed to read value <name> in <key path>\".
    bool ReadString(const std::wstring& valueName, std::wstring& value) const;

private:
    CRegKey m_key;
    std::wstring m_displayPath;
};

}  // namespace Util
