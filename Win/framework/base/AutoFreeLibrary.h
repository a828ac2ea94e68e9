// Owner of a module handle from LoadLibrary, freed when it goes out of scope.
#pragma once

#include "AutoClose.h"

#include <windows.h>

namespace Util {

inline bool BoolFromFreeLibrary(HMODULE module) { return ::FreeLibrary(module) != FALSE; }

}  // namespace Util

namespace Cmn {

using AutoFreeLibrary = AutoClose<HMODULE, Util::BoolFromFreeLibrary, nullptr>;

}  // namespace Cmn
