// Whether the tests run under Wine, for the few behaviours where Wine is known to differ
// from Windows: a test skips with the reason rather than asserting Wine's behaviour.
#pragma once

#include <windows.h>

namespace TestSupport {

inline bool RunningUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace TestSupport
