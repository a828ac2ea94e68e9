// The option store in the registry: values of one key below HKEY_CURRENT_USER. Nothing is
// cached; every call opens the key, performs one registry operation and closes it, except
// reads inside an AppOptionReadScope, which share the scope's open key.
// Reads fall back to the caller's default on any failure (missing key or value, wrong
// type, oversized or malformed data, a REG_DWORD that is not 4 bytes, access denied); writes and deletes that fail
// are ignored. Every operation throws std::runtime_error "s_wasInitialized" before UseKeyPath has run.
#pragma once

#include "IAppOptionImpl.h"

#include "comlib/CRegKey.h"

namespace Cmn {

class AppOptionImpl : public IAppOptionImpl {
public:
    // Makes `keyPath` (fewer than 260 characters, checked by the caller) the option key.
    static void UseKeyPath(const std::wstring& keyPath);
    // Opens the option key for reading into `key`; false when no key path is set or the
    // key cannot be opened (missing, no access), leaving `key` as it was.
    static bool OpenForQuery(CRegKey& key);

    DWORD GetDWORD(const std::string& name, DWORD defaultValue) const override;
    void SetDWORD(const std::string& name, DWORD value) const override;
    bool GetBool(const std::string& name, bool defaultValue) const override;
    void SetBool(const std::string& name, bool value) const override;
    std::wstring GetString(const std::string& name, const std::string& defaultValue) const override;
    std::wstring GetString(const std::string& name, const std::wstring& defaultValue) const override;
    void SetString(const std::string& name, const std::string& value) const override;
    void SetString(const std::string& name, const std::wstring& value) const override;
    void SetBinary(const std::string& name, const BYTE* data, std::size_t byteCount) const override;
    std::vector<BYTE> GetBinary(const std::string& name, const BYTE* defaultData,
                                std::size_t defaultByteCount) const override;
    void DeleteValue(const std::string& name) const override;
};

}  // namespace Cmn
