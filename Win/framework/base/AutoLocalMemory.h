// Owner of memory from LocalAlloc, or of memory a system call allocated that way for its
// caller (FormatMessageW's buffer, SetEntriesInAclW's ACL).
#pragma once

#include "AutoClose.h"

#include <windows.h>

namespace Util {

// LocalFree returns null on success.
inline bool BoolFromLocalFree(HLOCAL memory)
{
    return ::LocalFree(memory) == nullptr;
}

using AutoLocalMemory = Cmn::AutoClose<HLOCAL, BoolFromLocalFree, nullptr>;

}  // namespace Util
