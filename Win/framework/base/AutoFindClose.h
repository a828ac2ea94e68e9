// Owner of a search handle from FindFirstFileExW, closed with FindClose.
#pragma once

#include "AutoClose.h"

#include <windows.h>

namespace Util {

inline bool BoolFromFindClose(HANDLE search)
{
    return ::FindClose(search) != FALSE;
}

using AutoFindClose = Cmn::AutoClose<HANDLE, BoolFromFindClose, -1>;

}  // namespace Util
