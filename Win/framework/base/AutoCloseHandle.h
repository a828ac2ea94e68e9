// Owners of kernel handles closed with CloseHandle. Windows reports a failed open in two
// ways, so there are two holders: most calls return null (threads, events, processes),
// while CreateFileW and its kin return INVALID_HANDLE_VALUE.
#pragma once

#include "AutoClose.h"

#include <windows.h>

namespace Util {

inline bool BoolFromCloseHandle(HANDLE handle)
{
    return ::CloseHandle(handle) != FALSE;
}

// For handles that are null when the call failed.
using AutoCloseHandle = Cmn::AutoClose<HANDLE, BoolFromCloseHandle, nullptr>;

// For handles that are INVALID_HANDLE_VALUE (-1) when the call failed: CreateFileW,
// CreateToolhelp32Snapshot, CreateNamedPipeW, CreateMailslotW. Only that value counts
// as empty. These calls never return null, and one invalid value keeps IsValid() meaning
// "the call succeeded"; a null handed in by mistake is held and passed to CloseHandle,
// which refuses it.
using AutoCloseFileHandle = Cmn::AutoClose<HANDLE, BoolFromCloseHandle, -1>;

}  // namespace Util
