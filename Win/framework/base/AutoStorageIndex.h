// Owners of a thread-local (TlsAlloc) or fiber-local (FlsAlloc) storage index. A module
// that keeps one in a static holder gives it back when it is unloaded: a DLL loaded once
// per browser frame would otherwise use up the process's indexes. Freeing a fiber-local
// index runs its callback for every thread's value.
#pragma once

#include "AutoClose.h"

#include <windows.h>

namespace Util {

inline bool BoolFromTlsFree(DWORD index)
{
    return ::TlsFree(index) != FALSE;
}
inline bool BoolFromFlsFree(DWORD index)
{
    return ::FlsFree(index) != FALSE;
}

using AutoTlsIndex = Cmn::AutoClose<DWORD, BoolFromTlsFree, TLS_OUT_OF_INDEXES>;
using AutoFlsIndex = Cmn::AutoClose<DWORD, BoolFromFlsFree, FLS_OUT_OF_INDEXES>;

}  // namespace Util
