#include "RunProtectedInternal.h"

#include "MiniDump.h"

#include "base/AutoStorageIndex.h"
#include "options/AppOptions.h"

namespace Util {

const GuardOptions& GuardOptions::Get()
{
    static const GuardOptions options = [] {
        GuardOptions read = {};
        read.disableExceptionHandler = Cmn::AppOptions::GetBool("DisableExceptionHandler", false);
        // Only asked for together with DisableExceptionHandler: without it the value
        // changes nothing, and every option read is a round trip to the registry at the
        // add-on's load.
        read.debuggerPresent = read.disableExceptionHandler && Cmn::AppOptions::GetBool("DebuggerPresent", false);
        read.installTerminateHandler = Cmn::AppOptions::GetBool("InstallTerminateHandler", true);
        read.writeMiniDumpOnError = Cmn::AppOptions::GetBool("WriteMiniDumpOnError", true);
        return read;
    }();
    return options;
}

// Given back with the module's static objects: a DLL that is unloaded, or refuses its
// load, takes no slot with it.
DWORD GuardSlot()
{
    static const AutoTlsIndex slot(::TlsAlloc());
    return slot.Get();
}

int WriteFailureDump(FailureTexts& texts, EXCEPTION_POINTERS* pointers, bool force, int result,
                     const void* thrownObject)
{
    // A null object is never a thread's last throw: the dump is WriteMiniDump's.
    return WriteThrownExceptionMiniDump(thrownObject, GuardOptions::Get().writeMiniDumpOnError, pointers,
                                        texts.dumpMessage, texts.exceptionText, texts.dumpPath, force, result);
}

}  // namespace Util
