// The guarded call: runs an action so that anything going wrong inside it (a thrown
// exception of any type, a hardware exception, std::terminate) ends in a minidump and an
// error report instead of a crash. After the report the program goes on, or the process
// ends with exit code 0 when the user chooses Exit.
// Its terminate handler is in TerminateHandler.h; the process's filter of last resort, in
// TopLevelExceptionFilter.h.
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

}  // namespace Util
