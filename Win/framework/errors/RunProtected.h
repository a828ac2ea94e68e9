// The guarded call: runs an action so that anything going wrong inside it (a thrown
// exception of any type, a hardware exception, std::terminate) ends in a minidump and an
// error report instead of a crash. After the report the program goes on, or the process
// ends with exit code 0 when the user chooses Exit.
#pragma once

#include "ErrorReport.h"

#include <windows.h>

#include <functional>
#include <string>

class CWnd;

namespace Util {

// `parent` (may be null) owns the report; `contextText` names the operation, and when it
// is empty `describer` (may be empty) is asked for a description. Returns when the action
// returns or the user continued after a report. The thread's last-error value is the same
// on return as on entry.
void RunProtected(const std::function<void()>& action, CWnd* parent, const std::wstring& contextText,
                  const ContextDescriber& describer = ContextDescriber());

// Installs TopLevelExceptionFilter for the process when the option
// "TopLevelExceptionHandler" is set.
void InstallTopLevelExceptionFilter();

// Puts back the filter InstallTopLevelExceptionFilter replaced, if ours is still the
// process's filter. A DLL calls it before it is unloaded: the process's filter must not
// point into unmapped code.
void RemoveTopLevelExceptionFilter();

// Reports an exception nothing else handled ("Top Level Error - ..."), with a forced dump.
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers);

// Installed by guarded calls while they run: reports std::terminate with the context of
// the thread's outermost guarded call.
void TerminateHandler();

}  // namespace Util
