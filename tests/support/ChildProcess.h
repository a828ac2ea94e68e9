// Runs another program and collects what it writes to its standard output, for tests of
// behaviour that is process-wide (a binding kept per process, exit codes).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

struct ChildResult {
    DWORD exitCode;
    std::string output;  // standard output and standard error, as written
};

// Starts `commandLine` in `workingFolder` (the current folder when empty), with this
// process's environment, and waits for it to end. Throws std::runtime_error when the
// program cannot be started or runs longer than a minute (it is then terminated).
ChildResult RunChildProcess(const std::wstring& commandLine, const std::wstring& workingFolder = {});

// The text split at line ends ("\n" or "\r\n"), without them; no empty last line.
std::vector<std::string> SplitLines(const std::string& text);

// The text with CR and LF written as \r and \n, so that a multi-line text fits one line
// of a child's output.
std::string EscapeLineBreaks(const std::string& text);

// The full path of this program's executable.
std::wstring ThisProgramPath();

}  // namespace TestSupport
