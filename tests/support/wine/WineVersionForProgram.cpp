#include "WineVersionForProgram.h"

#include <windows.h>

#include <cwchar>

namespace TestSupport {

WineVersionForProgram::WineVersionForProgram(const std::wstring& programName, const wchar_t* version)
    : m_key(L"Software\\Wine\\AppDefaults\\" + programName), m_createdKeys(HKEY_CURRENT_USER, m_key)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), L"Version", REG_SZ, version,
                      static_cast<DWORD>((std::wcslen(version) + 1) * sizeof(wchar_t)));
}

WineVersionForProgram::~WineVersionForProgram()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
}

}  // namespace TestSupport
