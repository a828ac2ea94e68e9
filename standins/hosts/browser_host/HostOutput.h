// The browser host's report: one line per step on standard output, whole lines even when
// several frame threads write at once.
#pragma once

#include <windows.h>

#include <string>

namespace BrowserHost {

void PrintLine(const std::string& line);

// "0x" and eight hex digits.
std::string HResultText(HRESULT result);
// "0x" and the address in hex; "0x0" for null.
std::string PointerText(const void* pointer);

}  // namespace BrowserHost
