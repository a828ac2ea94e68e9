// Starting other programs from tests (helper programs built next to the test program,
// or the system's own) and reading back what they leave: exit code, output, journal
// files. Process-wide behaviour (a binding kept per process, dumps, exit codes) is tested
// this way.
#pragma once

#include "base/AutoCloseHandle.h"

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

struct ProcessResult {
    DWORD exitCode;
    std::string output;  // standard output and standard error, as written
};

// How long a child may run before it counts as hanging.
constexpr DWORD kChildTimeLimitMs = 60000;

// A started program: its process and first thread, closed when the object goes.
struct StartedProcess {
    Util::AutoCloseHandle process;
    Util::AutoCloseHandle thread;
    DWORD processId;
};

// Starts the program (the command line's first word when `applicationName` is empty) with
// this process's environment, in `workingFolder` (empty: the current folder). Its standard
// output and error go to `output`, which it inherits; null gives it no standard handles.
// Throws std::runtime_error when the program cannot be started.
StartedProcess StartProcess(const std::wstring& commandLine, const std::wstring& applicationName,
                            const std::wstring& workingFolder, HANDLE output);

// A program started with this process's environment and its output going to a file of
// its own, for a test that acts on it while it runs (presses its buttons, reads what it
// has written so far). Ended when the object goes and it still runs.
class RunningChild {
public:
    // As StartProcess; throws std::runtime_error when the program cannot be started.
    explicit RunningChild(const std::wstring& commandLine, const std::wstring& applicationName = {},
                          const std::wstring& workingFolder = {});
    ~RunningChild();
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    HANDLE Process() const { return m_process.process.Get(); }
    DWORD ProcessId() const { return m_process.processId; }
    // Its standard output and error as written so far.
    std::string OutputSoFar() const;
    // Waits for its end and hands back its exit code and output; ends it and throws
    // std::runtime_error when it runs longer than `timeLimitMs`.
    ProcessResult Wait(DWORD timeLimitMs = kChildTimeLimitMs);

private:
    std::wstring m_outputPath;
    Util::AutoCloseHandle m_outputFile;
    StartedProcess m_process;
};

// Runs the program to its end, with this process's environment, and hands back its exit
// code and output. `applicationName` empty: the program is the command line's first word;
// `workingFolder` empty: the current folder. Throws std::runtime_error when the program
// cannot be started or runs longer than `timeLimitMs` (it is then ended), so a hanging
// child fails the test.
ProcessResult RunProcess(const std::wstring& commandLine, const std::wstring& applicationName = {},
                         const std::wstring& workingFolder = {}, DWORD timeLimitMs = kChildTimeLimitMs);

// Runs "<program> <scenario> [arguments]" (each argument quoted) to its end: a child
// built on RunScenarioFromCommandLine (ChildScenario.h). Throws std::runtime_error, as
// RunProcess does, and also when the child does not know the scenario.
ProcessResult RunChildScenario(const std::wstring& program, const std::wstring& scenario,
                               const std::vector<std::wstring>& arguments = {},
                               const std::wstring& workingFolder = {}, DWORD timeLimitMs = kChildTimeLimitMs);

// "<program> <scenario> [arguments]", the program and each argument quoted.
std::wstring ChildScenarioCommandLine(const std::wstring& program, const std::wstring& scenario,
                                      const std::vector<std::wstring>& arguments = {});

// The text split at line ends ("\n" or "\r\n"), without them; no empty last line.
std::vector<std::string> SplitLines(const std::string& text);

// CR and LF written as \r and \n (and a backslash as two), so that a multi-line text fits
// one line of a child's output; UnescapeLineBreaks turns them back.
std::string EscapeLineBreaks(const std::string& text);
// The same for a wide text, which is written as UTF-8.
std::string EscapeLineBreaks(const std::wstring& text);
std::string UnescapeLineBreaks(const std::string& line);

// The full path of this program's executable.
std::wstring ThisProgramPath();

// `fileName` in the folder of the running test program.
std::wstring SiblingPath(const std::wstring& fileName);

// A file name in the temporary folder that no other test uses; the file is removed
// when the object goes.
class TempFile {
public:
    explicit TempFile(const std::wstring& stem);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::wstring& Path() const { return m_path; }
    // The lines of the file (empty when it does not exist), without line ends.
    std::vector<std::string> ReadLines() const;

private:
    std::wstring m_path;
};

}  // namespace TestSupport
