// The process's filter of last resort: an exception that nothing else handled is reported
// and dumped before the process ends.
#pragma once

#include <windows.h>

namespace Util {

// Installs TopLevelExceptionFilter for the process when the option
// "TopLevelExceptionHandler" is set.
void InstallTopLevelExceptionFilter();

// Puts back the filter InstallTopLevelExceptionFilter replaced, if ours is still the
// process's filter. A DLL calls it before it is unloaded: the process's filter must not
// point into unmapped code.
void RemoveTopLevelExceptionFilter();

// Reports an exception nothing else handled ("Top Level Error - ..."), with a forced dump.
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers);

}  // namespace Util
