// A program run as this process's debuggee, for the one thing a debugger sees that a
// program's output does not show: which DLLs it loaded, delay-loaded ones included.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

struct RunWithModuleLoads {
    DWORD exitCode = 0;
    // The file names (without folder, lower case) of the DLLs the program loaded, in order.
    std::vector<std::wstring> loadedDlls;
};

// Runs the command line to its end, with this process's environment, and records its DLL
// loads. Exceptions in the program go on to its own handlers. Throws std::runtime_error
// when the program cannot be started or runs longer than kChildTimeLimitMs (it is ended).
RunWithModuleLoads RunRecordingModuleLoads(const std::wstring& commandLine);

}  // namespace TestSupport
