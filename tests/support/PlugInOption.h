// One value of the plug-in's per-user option key
// (HKEY_CURRENT_USER\Software\Corvane Limited\Vantrel\IE_Plugin), set for one test and
// removed when the object goes. The key itself holds other options and stays.
#pragma once

#include <windows.h>

#include <string>

namespace TestSupport {

class PlugInOption {
public:
    // Writes `value` as REG_DWORD; throws std::runtime_error when the registry refuses.
    PlugInOption(std::wstring name, DWORD value);
    ~PlugInOption();
    PlugInOption(const PlugInOption&) = delete;
    PlugInOption& operator=(const PlugInOption&) = delete;

private:
    std::wstring m_name;
};

}  // namespace TestSupport
