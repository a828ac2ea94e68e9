// The 32-bit engine as a module of this process, found among the loaded modules.
#pragma once

#include <windows.h>

// The loaded "vantrelpro.dll", or null.
HMODULE FindLoadedEngine();
