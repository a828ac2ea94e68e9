/*
 * Puts the add-on's registration and per-user options in the registry into a known state around a
 * test.
 */
#include "TablinxMachineState.h"

#include "support/processes/ChildProcess.h"

#include <gtest/gtest.h>

namespace TablinxTests {

const wchar_t kClassKey[] = L"CLSID\\{F1F69322-008F-4895-B2BF-AD194219825A}";
const wchar_t kHelperKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\"
                             L"{F1F69322-008F-4895-B2BF-AD194219825A}";
const wchar_t kOptionKey[] = L"Software\\Corvane Limited\\Vantrel\\IE_Plugin";

std::wstring TablinxPath()
{
    return TestSupport::SiblingPath(L"tablinx.dll");
}

// Results are ignored because a key that is already absent is the state wanted.
void RemoveRegistration()
{
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kHelperKey);
}

// Clears values left by an earlier run, so options not set here are absent.
TablinxOptions::TablinxOptions()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kOptionKey);
}

TablinxOptions::~TablinxOptions()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kOptionKey);
}

void TablinxOptions::Set(const wchar_t* name, DWORD value)
{
    // Creates the key when missing, as it is after the constructor; a failure is recorded but ends
    // only this function.
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, kOptionKey, name, REG_DWORD, &value, sizeof value));
}

}  // namespace TablinxTests
