// Runs another program to its end and hands back its exit code and what it wrote to
// its standard output and error.
#pragma once

#include <windows.h>

#include <string>

namespace TestSupport {

struct ProcessResult {
    DWORD exitCode;
    std::string output;
};

// `applicationName` empty: the program is the command line's first word. Throws
// std::runtime_error when the program cannot be started or does not end within a minute.
ProcessResult RunProcess(const std::wstring& commandLine, const std::wstring& applicationName = std::wstring());

}  // namespace TestSupport
