// Owner of one open registry key. Every operation returns the registry's status code
// (registry calls report their error that way, not through the last error); callers
// decide which codes are failures.
#pragma once

#include <windows.h>

class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() { Close(); }

    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    // Opens `subKey` of `parent`. On success the key replaces the one held (which is
    // closed); on failure the held key stays open.
    LSTATUS Open(HKEY parent, const wchar_t* subKey, REGSAM access);

    // Opens `subKey`, creating it and any missing parents first: no class, non-volatile,
    // default security. Replaces the held key as Open does.
    LSTATUS Create(HKEY parent, const wchar_t* subKey, REGSAM access);

    // RegQueryValueExW on the held key: `type` and `byteCount` may be null as there.
    LSTATUS QueryValue(const wchar_t* name, DWORD* type, void* data, DWORD* byteCount) const;
    LSTATUS SetValue(const wchar_t* name, DWORD type, const void* data, DWORD byteCount);
    LSTATUS DeleteValue(const wchar_t* name);

    // Closes the held key, if any; the thread's last error is kept.
    LSTATUS Close();

    HKEY GetHandle() const { return m_key; }
    // The registry-view bits (KEY_WOW64_32KEY, KEY_WOW64_64KEY) the key was opened with.
    REGSAM GetView() const { return m_view; }

private:
    void Attach(HKEY key, REGSAM access);

    HKEY m_key = nullptr;
    REGSAM m_view = 0;
};
