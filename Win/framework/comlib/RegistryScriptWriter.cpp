/*
 * Walks the parsed tree depth first and applies it to the registry, root by root. RegisterKey
 * works from the top down, since a subkey is created under its parent's open handle. UnregisterKey
 * handles subkeys before the key itself, since a key can go only once nothing is left in it. Both
 * delete a ForceRemove key through DeleteTree, without looking at what the script lists inside it.
 */
#include "RegistryScriptWriter.h"

#include "CRegKey.h"

#include "base/Checks.h"

namespace ComLib {

namespace {

// Deleting something that is not there is not a failure.
void DeleteTree(HKEY parent, const std::wstring& name)
{
    // For a path a\b this removes b and everything under it; a stays.
    const LSTATUS status = ::RegDeleteTreeW(parent, name.c_str());
    if (status != ERROR_FILE_NOT_FOUND)
        Util::ThrowStatusIfError(status, [&] { return L"Failed to delete key " + name; });
}

const wchar_t* ValueName(const RegistryScriptValue& value)
{
    // The registry functions take a null name as the key's default value.
    return value.name.empty() ? nullptr : value.name.c_str();
}

void WriteValue(CRegKey& key, const RegistryScriptValue& value, const std::wstring& keyName)
{
    LSTATUS status;
    if (value.type == REG_DWORD) {
        status = key.SetValue(ValueName(value), REG_DWORD, &value.number, sizeof(value.number));
    } else {
        // The size is in bytes and counts the terminating null: Apartment has 9 characters, so (9
        // + 1) * 2 = 20.
        status = key.SetValue(ValueName(value), REG_SZ, value.text.c_str(),
                              static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
    }
    Util::ThrowStatusIfError(status, [&] { return L"Failed to set a value of key " + keyName; });
}

void RegisterKey(HKEY parent, const RegistryScriptKey& key)
{
    // Must come before the key is created, so that no old value or subkey survives and the new
    // contents are not deleted.
    if (key.removal == RegistryScriptKey::Removal::ForceRemove)
        DeleteTree(parent, key.name);
    CRegKey created;
    Util::ThrowStatusIfError(created.Create(parent, key.name.c_str(), KEY_READ | KEY_WRITE),
                             [&] { return L"Failed to create key " + key.name; });
    for (const RegistryScriptValue& value : key.values)
        WriteValue(created, value, key.name);
    for (const RegistryScriptKey& subkey : key.subkeys)
        RegisterKey(created.GetHandle(), subkey);
}

// False when the key does not exist.
bool OpenExistingKey(CRegKey& key, HKEY parent, const std::wstring& name)
{
    const LSTATUS status = key.Open(parent, name.c_str(), KEY_READ | KEY_WRITE);
    if (status == ERROR_FILE_NOT_FOUND)
        return false;
    Util::ThrowStatusIfError(status, [&] { return L"Failed to open key " + name; });
    return true;
}

bool IsEmptyKey(HKEY key, const std::wstring& name)
{
    DWORD subkeys = 0;
    DWORD values = 0;
    Util::ThrowStatusIfError(::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                                nullptr, nullptr, nullptr, nullptr),
                             [&] { return L"Failed to query key " + name; });
    return subkeys == 0 && values == 0;
}

void UnregisterKey(HKEY parent, const RegistryScriptKey& key)
{
    if (key.removal == RegistryScriptKey::Removal::ForceRemove) {
        DeleteTree(parent, key.name);
        return;
    }
    CRegKey opened;
    if (!OpenExistingKey(opened, parent, key.name))
        return;
    for (const RegistryScriptKey& subkey : key.subkeys)
        UnregisterKey(opened.GetHandle(), subkey);
    // This return stands ahead of the value loop, so a NoRemove key keeps its own values too; just
    // its subkeys have been processed.
    if (key.removal == RegistryScriptKey::Removal::NoRemove)
        return;
    for (const RegistryScriptValue& value : key.values) {
        const LSTATUS status = opened.DeleteValue(ValueName(value));
        if (status != ERROR_FILE_NOT_FOUND)
            Util::ThrowStatusIfError(status, [&] { return L"Failed to delete a value of key " + key.name; });
    }
    // A key that still holds something not written by this script is shared.
    if (!IsEmptyKey(opened.GetHandle(), key.name))
        return;
    // Windows removes a deleted key only when its last handle is closed, so ours is given up
    // first.
    opened.Close();
    // RegDeleteKeyW refuses a key that has subkeys, so one added since the check above gives an
    // error instead of being lost. For a path a\b just b is deleted.
    const LSTATUS status = ::RegDeleteKeyW(parent, key.name.c_str());
    if (status != ERROR_FILE_NOT_FOUND)
        Util::ThrowStatusIfError(status, [&] { return L"Failed to delete key " + key.name; });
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
