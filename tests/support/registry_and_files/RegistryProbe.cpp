#include "RegistryProbe.h"

#include <iterator>

namespace TestSupport {

RegistryProbe::RegistryProbe(RegistryView view, std::wstring missingString, DWORD missingNumber)
    : m_viewAccess(view == RegistryView::Force64 ? KEY_WOW64_64KEY : 0),
      m_viewFlags(view == RegistryView::Force64 ? RRF_SUBKEY_WOW6464KEY : 0),
      m_missingString(std::move(missingString)),
      m_missingNumber(missingNumber)
{
}

bool RegistryProbe::KeyExists(HKEY root, const std::wstring& path) const
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | m_viewAccess, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

std::wstring RegistryProbe::StringValue(HKEY root, const std::wstring& path, const wchar_t* name) const
{
    wchar_t text[1024] = {};
    DWORD size = sizeof text;
    if (::RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ | m_viewFlags, nullptr, text, &size) != ERROR_SUCCESS)
        return m_missingString;
    return text;
}

DWORD RegistryProbe::NumberValue(HKEY root, const std::wstring& path, const wchar_t* name) const
{
    DWORD number = 0;
    DWORD size = sizeof number;
    if (::RegGetValueW(root, path.c_str(), name, RRF_RT_REG_DWORD | m_viewFlags, nullptr, &number, &size) !=
        ERROR_SUCCESS)
        return m_missingNumber;
    return number;
}

std::vector<std::wstring> RegistryProbe::SubkeyNames(HKEY root, const std::wstring& path) const
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | m_viewAccess, &key) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(std::size(name));
        if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    ::RegCloseKey(key);
    return names;
}

}  // namespace TestSupport
