// Values of the plug-in's per-user option key
// (HKEY_CURRENT_USER\Software\Corvane Limited\Vantrel\IE_Plugin) for tests. The key itself
// holds other options and is never removed here.
#pragma once

#include <windows.h>

#include <string>

namespace TestSupport {

inline constexpr wchar_t kPlugInOptionKeyPath[] = L"Software\\Corvane Limited\\Vantrel\\IE_Plugin";

// Writes the raw value, creating the key when needed; throws std::runtime_error when the
// registry refuses.
void WritePlugInOption(const std::wstring& name, DWORD type, const void* data, DWORD byteCount);
// Removes the value when it is there.
void RemovePlugInOption(const std::wstring& name);

// One REG_DWORD option set for one test and removed when the object goes.
class PlugInOption {
public:
    PlugInOption(std::wstring name, DWORD value);
    ~PlugInOption();
    PlugInOption(const PlugInOption&) = delete;
    PlugInOption& operator=(const PlugInOption&) = delete;

private:
    std::wstring m_name;
};

}  // namespace TestSupport
