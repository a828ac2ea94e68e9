// What the add-on's tests share of the machine: the module next to the test program,
// its registration keys, and its option key under HKEY_CURRENT_USER.
#pragma once

#include <windows.h>

#include <string>

namespace TablinxTests {

extern const wchar_t kClassKey[];   // under HKEY_CLASSES_ROOT
extern const wchar_t kHelperKey[];  // under HKEY_LOCAL_MACHINE
extern const wchar_t kOptionKey[];  // under HKEY_CURRENT_USER

// tablinx.dll next to the running test program.
std::wstring TablinxPath();

// Removes both registration keys, also what a crashed run left.
void RemoveRegistration();

// The add-on's own options, set for one test and removed after it.
class TablinxOptions {
public:
    TablinxOptions();
    ~TablinxOptions();
    TablinxOptions(const TablinxOptions&) = delete;
    TablinxOptions& operator=(const TablinxOptions&) = delete;

    // Stores a 32-bit number; fails the running test when the registry refuses.
    void Set(const wchar_t* name, DWORD value);
};

}  // namespace TablinxTests
