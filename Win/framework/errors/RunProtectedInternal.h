// What the guarded call shares with its terminate handler and the top-level filter, each
// in a file of its own: the process's options, the record a guarded call publishes for its
// thread, and the dump of a failure. For the files of this folder only.
#pragma once

#include "ErrorReport.h"

#include <windows.h>

#include <string>

class CWnd;

namespace Util {

// The options that shape every guarded call.
struct GuardOptions {
    bool disableExceptionHandler;
    bool debuggerPresent;
    bool installTerminateHandler;
    bool writeMiniDumpOnError;

    // Read once per process, on first use.
    static const GuardOptions& Get();
};

constexpr DWORD kGuardMarker = 0x6BEFDDB3;

// Published through the thread-local slot while the guarded call that filled it runs.
struct TerminateGuard {
    DWORD marker = kGuardMarker;
    bool installed = false;
    CWnd* window = nullptr;
    const std::wstring* contextText = nullptr;
    const ContextDescriber* contextDescriber = nullptr;
};

// The thread-local slot of the records, allocated on first use; TLS_OUT_OF_INDEXES when
// there is none.
DWORD GuardSlot();

// The texts one failure's dump gives its report.
struct FailureTexts {
    std::wstring dumpMessage;
    std::string exceptionText;
    std::wstring dumpPath;
    bool dumpFilterRan = false;
};

// WriteMiniDump into `texts`, enabled by the option WriteMiniDumpOnError; with the stack
// that the throw of `thrownObject` recorded when it is this thread's last throw (null: a
// failure that is no C++ throw). Returns `result`.
int WriteFailureDump(FailureTexts& texts, EXCEPTION_POINTERS* pointers, bool force, int result,
                     const void* thrownObject = nullptr);

}  // namespace Util
