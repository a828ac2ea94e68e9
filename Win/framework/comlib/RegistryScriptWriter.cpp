#include "RegistryScriptWriter.h"

#include "errors/Exceptions.h"
#include "platform/AutoClose.h"

namespace ComLib {

namespace {

bool CloseKey(HKEY key)
{
    return ::RegCloseKey(key) == ERROR_SUCCESS;
}
using KeyHolder = Cmn::AutoClose<HKEY, CloseKey, nullptr>;

void CheckStatus(LSTATUS status, const wchar_t* step, const std::wstring& keyName)
{
    if (status != ERROR_SUCCESS)
        throw Util::Win32Exception(std::wstring(step) + keyName, static_cast<DWORD>(status));
}

// Deleting something that is not there is not a failure.
void DeleteTree(HKEY parent, const std::wstring& name)
{
    const LSTATUS status = ::RegDeleteTreeW(parent, name.c_str());
    if (status != ERROR_FILE_NOT_FOUND)
        CheckStatus(status, L"Failed to delete key ", name);
}

void WriteValue(HKEY key, const RegistryScriptValue& value, const std::wstring& keyName)
{
    const wchar_t* valueName = value.name.empty() ? nullptr : value.name.c_str();
    LSTATUS status;
    if (value.type == REG_DWORD) {
        status = ::RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number),
                                  sizeof(value.number));
    } else {
        status = ::RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                                  static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
    }
    CheckStatus(status, L"Failed to set a value of key ", keyName);
}

void RegisterKey(HKEY parent, const RegistryScriptKey& key)
{
    if (key.removal == RegistryScriptKey::Removal::ForceRemove)
        DeleteTree(parent, key.name);
    HKEY created = nullptr;
    CheckStatus(::RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &created,
                                  nullptr),
                L"Failed to create key ", key.name);
    KeyHolder holder(created);
    for (const RegistryScriptValue& value : key.values)
        WriteValue(created, value, key.name);
    for (const RegistryScriptKey& subkey : key.subkeys)
        RegisterKey(created, subkey);
}

// Null when the key does not exist.
HKEY OpenExistingKey(HKEY parent, const std::wstring& name)
{
    HKEY opened = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
    if (status == ERROR_FILE_NOT_FOUND)
        return nullptr;
    CheckStatus(status, L"Failed to open key ", name);
    return opened;
}

bool IsEmptyKey(HKEY key, const std::wstring& name)
{
    DWORD subkeys = 0;
    DWORD values = 0;
    CheckStatus(::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                   nullptr, nullptr, nullptr),
                L"Failed to query key ", name);
    return subkeys == 0 && values == 0;
}

void UnregisterKey(HKEY parent, const RegistryScriptKey& key)
{
    if (key.removal == RegistryScriptKey::Removal::ForceRemove) {
        DeleteTree(parent, key.name);
        return;
    }
    KeyHolder opened(OpenExistingKey(parent, key.name));
    if (!opened.IsValid())
        return;
    for (const RegistryScriptKey& subkey : key.subkeys)
        UnregisterKey(opened.Get(), subkey);
    if (key.removal == RegistryScriptKey::Removal::NoRemove)
        return;
    for (const RegistryScriptValue& value : key.values) {
        const LSTATUS status = ::RegDeleteValueW(opened.Get(), value.name.empty() ? nullptr : value.name.c_str());
        if (status != ERROR_FILE_NOT_FOUND)
            CheckStatus(status, L"Failed to delete a value of key ", key.name);
    }
    // A key that still holds something not written by this script is shared.
    if (!IsEmptyKey(opened.Get(), key.name))
        return;
    opened.Reset();
    const LSTATUS status = ::RegDeleteKeyW(parent, key.name.c_str());
    if (status != ERROR_FILE_NOT_FOUND)
        CheckStatus(status, L"Failed to delete key ", key.name);
}

}  // namespace

void RegisterScript(const std::vector<RegistryScriptRoot>& roots)
{
    for (const RegistryScriptRoot& root : roots) {
        for (const RegistryScriptKey& key : root.keys)
            RegisterKey(root.root, key);
    }
}

void UnregisterScript(const std::vector<RegistryScriptRoot>& roots)
{
    for (const RegistryScriptRoot& root : roots) {
        for (const RegistryScriptKey& key : root.keys)
            UnregisterKey(root.root, key);
    }
}

}  // namespace ComLib
