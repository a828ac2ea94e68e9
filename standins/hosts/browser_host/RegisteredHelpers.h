// The Browser Helper Objects registered for the browser: the class identifiers named by
// the subkeys of "...\Explorer\Browser Helper Objects" under HKEY_LOCAL_MACHINE.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace BrowserHost {

struct RegisteredHelper {
    CLSID classId;
    std::string name;  // the subkey's name, "{...}"
};

// In registry order; subkeys that are no class identifier are left out. Empty when the
// key does not exist.
std::vector<RegisteredHelper> ReadRegisteredHelpers();

}  // namespace BrowserHost
