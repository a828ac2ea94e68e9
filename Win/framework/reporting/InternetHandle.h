// Owner of a WinINet handle (session, connection or request), closed with
// InternetCloseHandle.
#pragma once

#include "base/AutoClose.h"

#include <windows.h>
#include <wininet.h>

namespace VtUI {

inline bool BoolFromInternetCloseHandle(HINTERNET handle)
{
    return ::InternetCloseHandle(handle) != FALSE;
}

using AutoCloseInternetHandle = Cmn::AutoClose<HINTERNET, BoolFromInternetCloseHandle, nullptr>;

}  // namespace VtUI
