#include "AppOptionImpl.h"

#include "AppOptionReadScope.h"

#include "base/CheckedToDWORD.h"
#include "base/TextConversion.h"
#include "comlib/CRegKey.h"
#include "platform/RegistryString.h"

#include <cwchar>
#include <optional>
#include <stdexcept>

namespace Cmn {

namespace {

// Written once at start-up, before other threads use options; only read afterwards.
wchar_t s_keyPath[MAX_PATH] = {};
bool s_wasInitialized = false;

constexpr DWORD kBinaryBufferBytes = 10000;

// The option name as the registry value name; checks first that a key path is set.
std::wstring ValueName(const std::string& name)
{
    if (!s_wasInitialized)
        throw std::runtime_error("s_wasInitialized");
    return Util::AnsiToWide(name);
}

// Runs `query` (CRegKey -> LSTATUS) on the key a read uses: the one its thread shares,
// else one opened now. A shared key deleted since it was opened is opened anew and asked
// again: the key may have been made again. ERROR_FILE_NOT_FOUND when there is no key.
template <typename Query>
LSTATUS QueryOptionKey(const Query& query)
{
    if (const CRegKey* shared = AppOptionReadScope::SharedKeyForThisThread()) {
        const LSTATUS status = query(*shared);
        if (status != ERROR_KEY_DELETED)
            return status;
        const CRegKey* reopened = AppOptionReadScope::ReopenSharedKey();
        return reopened ? query(*reopened) : ERROR_FILE_NOT_FOUND;
    }
    CRegKey own;
    if (!AppOptionImpl::OpenForQuery(own))
        return ERROR_FILE_NOT_FOUND;
    return query(own);
}

// Write failures are not reported to the caller: a missing option only costs its default.
void WriteValue(const std::wstring& valueName, DWORD type, const void* data, DWORD byteCount)
{
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, s_keyPath, KEY_SET_VALUE) != ERROR_SUCCESS)
        return;
    key.SetValue(valueName.c_str(), type, data, byteCount);
}

}  // namespace

void AppOptionImpl::UseKeyPath(const std::wstring& keyPath)
{
    std::wmemset(s_keyPath, L'\0', MAX_PATH);
    keyPath.copy(s_keyPath, MAX_PATH - 1);
    s_wasInitialized = true;
}

bool AppOptionImpl::OpenForQuery(CRegKey& key)
{
    return s_wasInitialized && key.Open(HKEY_CURRENT_USER, s_keyPath, KEY_QUERY_VALUE) == ERROR_SUCCESS;
}

DWORD AppOptionImpl::GetDWORD(const std::string& name, DWORD defaultValue) const
{
    const std::wstring valueName = ValueName(name);
    DWORD value = 0;
    DWORD type = REG_NONE;
    DWORD byteCount = 0;
    const LSTATUS status = QueryOptionKey([&](const CRegKey& key) {
        byteCount = sizeof(value);
        return key.QueryValue(valueName.c_str(), &type, &value, &byteCount);
    });
    // A REG_DWORD of another size than 4 bytes (an empty one reads as 0) is no number.
    if (status != ERROR_SUCCESS || type != REG_DWORD || byteCount != sizeof(value))
        return defaultValue;
    return value;
}

void AppOptionImpl::SetDWORD(const std::string& name, DWORD value) const
{
    WriteValue(ValueName(name), REG_DWORD, &value, sizeof(value));
}

bool AppOptionImpl::GetBool(const std::string& name, bool defaultValue) const
{
    return GetDWORD(name, defaultValue ? 1 : 0) != 0;
}

void AppOptionImpl::SetBool(const std::string& name, bool value) const
{
    SetDWORD(name, value ? 1 : 0);
}

std::wstring AppOptionImpl::GetString(const std::string& name, const std::string& defaultValue) const
{
    return GetString(name, Util::AnsiToWide(defaultValue));
}

std::wstring AppOptionImpl::GetString(const std::string& name, const std::wstring& defaultValue) const
{
    const std::wstring valueName = ValueName(name);
    std::optional<std::wstring> text;
    const LSTATUS status =
        QueryOptionKey([&](const CRegKey& key) { return Util::QueryRegistryString(key, valueName.c_str(), text); });
    if (status != ERROR_SUCCESS || !text)
        return defaultValue;
    return *text;
}

void AppOptionImpl::SetString(const std::string& name, const std::string& value) const
{
    SetString(name, Util::AnsiToWide(value));
}

void AppOptionImpl::SetString(const std::string& name, const std::wstring& value) const
{
    const std::wstring valueName = ValueName(name);
    // Stored up to the first NUL, with its terminator.
    const std::size_t length = std::wcslen(value.c_str());
    WriteValue(valueName, REG_SZ, value.c_str(), Util::CheckedToDWORD((length + 1) * sizeof(wchar_t)));
}

void AppOptionImpl::SetBinary(const std::string& name, const BYTE* data, std::size_t byteCount) const
{
    const std::wstring valueName = ValueName(name);
    WriteValue(valueName, REG_BINARY, data, Util::CheckedToDWORD(byteCount));
}

std::vector<BYTE> AppOptionImpl::GetBinary(const std::string& name, const BYTE* defaultData,
                                           std::size_t defaultByteCount) const
{
    const std::wstring valueName = ValueName(name);
    std::vector<BYTE> buffer(kBinaryBufferBytes, 0);
    DWORD type = REG_NONE;
    DWORD byteCount = 0;
    const LSTATUS status = QueryOptionKey([&](const CRegKey& key) {
        byteCount = kBinaryBufferBytes;
        return key.QueryValue(valueName.c_str(), &type, buffer.data(), &byteCount);
    });
    if (status != ERROR_SUCCESS || type != REG_BINARY)
        return CopyDefaultBytes(defaultData, defaultByteCount);
    buffer.resize(byteCount);
    return buffer;
}

void AppOptionImpl::DeleteValue(const std::string& name) const
{
    const std::wstring valueName = ValueName(name);
    CRegKey key;
    // Failures of the open or of the delete are not reported to the caller.
    if (key.Open(HKEY_CURRENT_USER, s_keyPath, KEY_SET_VALUE) == ERROR_SUCCESS)
        key.DeleteValue(valueName.c_str());
}

}  // namespace Cmn
