// Owners of the security objects an access grant builds: Internet Explorer's AppContainer
// capability SID and the memory of an absolute security descriptor. Both are shared, so
// the last reference releases.
#pragma once

#include "base/AutoClose.h"
#include "base/AutoLocalMemory.h"

#include <windows.h>

#include <memory>

namespace Util {

// A SID from AllocateAndInitializeSid must go back through FreeSid, which returns null
// on success.
inline bool BoolFromFreeSid(PSID sid)
{
    return ::FreeSid(sid) == nullptr;
}

using AutoFreeSid = Cmn::AutoClose<PSID, BoolFromFreeSid, nullptr>;
using AutoCloseSecurityDescriptor = AutoLocalMemory;

// A new holder of S-1-15-3-4096, the capability SID of Internet Explorer's AppContainer
// tabs. Throws Win32Exception "Failed to get IE App Container SID".
std::shared_ptr<AutoFreeSid> GetIEAppContainerSid();

// A new, empty absolute security descriptor in zero-filled LocalAlloc memory. Throws
// Win32Exception "Failed to attach to create security flags. Step #2 failed." (memory)
// or "... Step #3 failed." (initialisation).
std::shared_ptr<AutoCloseSecurityDescriptor> CreateAbsoluteSecurityDescriptor();

}  // namespace Util
