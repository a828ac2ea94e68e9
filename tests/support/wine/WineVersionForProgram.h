// The Windows version that Wine reports to programs of one file name, through its
// per-program settings (HKEY_CURRENT_USER\Software\Wine\AppDefaults\<file name>).
#pragma once

#include "support/registry_and_files/CreatedRegistryKeys.h"

#include <string>

namespace TestSupport {

// Sets "Version" (such as "win7" or "win10") for the program file name while the object
// lives; removes the program's settings key, and the settings folder key when it made it,
// when it goes.
class WineVersionForProgram {
public:
    WineVersionForProgram(const std::wstring& programName, const wchar_t* version);
    ~WineVersionForProgram();

    WineVersionForProgram(const WineVersionForProgram&) = delete;
    WineVersionForProgram& operator=(const WineVersionForProgram&) = delete;

private:
    std::wstring m_key;
    CreatedRegistryKeys m_createdKeys;
};

}  // namespace TestSupport
