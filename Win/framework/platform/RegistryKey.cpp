#include "RegistryKey.h"

#include "RegistryString.h"

#include "base/Checks.h"

#include <optional>

namespace Util {

namespace {

constexpr REGSAM kReadAccess = KEY_READ | KEY_WOW64_32KEY;

std::wstring DisplayPath(const std::wstring& rootName, const std::wstring& subPath)
{
    if (!rootName.empty() && rootName.back() == L'\\')
        return rootName + subPath;
    return rootName + L'\\' + subPath;
}

}  // namespace

std::wstring RegistryKey::GetLocalMachineName()
{
    return L"HKEY_LOCAL_MACHINE";
}

bool RegistryKey::Open(bool mustExist, const std::wstring& rootName, const std::wstring& subKeyPath)
{
    const LSTATUS status = m_key.Open(HKEY_LOCAL_MACHINE, subKeyPath.c_str(), kReadAccess);
    if (status == ERROR_FILE_NOT_FOUND && !mustExist)
        return false;
    ThrowStatusIfError(status, [&] { return L"Failed to open key " + DisplayPath(rootName, subKeyPath); });
    m_displayPath = DisplayPath(rootName, subKeyPath);
    return true;
}

bool RegistryKey::ReadString(const std::wstring& valueName, std::wstring& value) const
{
    value.clear();
    std::optional<std::wstring> text;
    const LSTATUS status = QueryRegistryString(m_key, valueName.c_str(), text);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_INVALID_DATA)
        return false;
    ThrowStatusIfError(
        status, [&] { return L"Failed to read value " + valueName + L" in " + DisplayPath(m_displayPath, L""); });
    if (!text)
        return false;
    value = *text;
    return true;
}

}  // namespace Util
