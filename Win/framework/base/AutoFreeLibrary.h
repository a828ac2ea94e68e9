// Owner of one load reference to a module (LoadLibraryW, GetModuleHandleExW without
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT), given back with FreeLibrary.
#pragma once

#include "AutoClose.h"

#include <windows.h>

namespace Util {

inline bool BoolFromFreeLibrary(HMODULE module)
{
    return ::FreeLibrary(module) != FALSE;
}

}  // namespace Util

namespace Cmn {

using AutoFreeLibrary = AutoClose<HMODULE, Util::BoolFromFreeLibrary, nullptr>;

}  // namespace Cmn
