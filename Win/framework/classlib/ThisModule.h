// The module (program or DLL) that this library is linked into, which is where the
// resources of the code using it live.
#pragma once

#include <windows.h>

HINSTANCE GetThisModuleInstance();
