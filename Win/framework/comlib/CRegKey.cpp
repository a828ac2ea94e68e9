/*
 * Holds at most one open registry key and passes value reads, writes and deletions to it. Open and
 * Create receive the new key in a local variable and call Attach only on success, which is why a
 * failed call leaves the held key alone.
 */
#include "CRegKey.h"

#include "base/LastErrorPreserver.h"

LSTATUS CRegKey::Open(HKEY parent, const wchar_t* subKey, REGSAM access)
{
    HKEY key = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(parent, subKey, 0, access, &key);
    if (status == ERROR_SUCCESS)
        Attach(key, access);
    return status;
}

LSTATUS CRegKey::Create(HKEY parent, const wchar_t* subKey, REGSAM access)
{
    HKEY key = nullptr;
    const LSTATUS status =
        ::RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS)
        Attach(key, access);
    return status;
}

LSTATUS CRegKey::QueryValue(const wchar_t* name, DWORD* type, void* data, DWORD* byteCount) const
{
    return ::RegQueryValueExW(m_key, name, nullptr, type, static_cast<BYTE*>(data), byteCount);
}

LSTATUS CRegKey::SetValue(const wchar_t* name, DWORD type, const void* data, DWORD byteCount)
{
    return ::RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), byteCount);
}

LSTATUS CRegKey::DeleteValue(const wchar_t* name)
{
    return ::RegDeleteValueW(m_key, name);
}

LSTATUS CRegKey::Close()
{
    if (m_key == nullptr)
        return ERROR_SUCCESS;
    Util::LastErrorPreserver keepLastError;
    const LSTATUS status = ::RegCloseKey(m_key);
    // Cleared whatever the status was, so that a later Close, such as the destructor's, does not
    // close the same handle twice.
    m_key = nullptr;
    m_view = 0;
    return status;
}

void CRegKey::Attach(HKEY key, REGSAM access)
{
    Close();
    m_key = key;
    // Keeps the view bits alone: KEY_READ | KEY_WOW64_64KEY is stored as KEY_WOW64_64KEY, plain
    // KEY_READ as 0.
    m_view = access & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
}
