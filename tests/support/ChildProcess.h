// Starting other programs from tests (helper programs built next to the test program,
// or the system's own) and reading back what they leave: exit code, output, journal files.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

struct ProcessResult {
    DWORD exitCode;
    std::string output;
};

// Runs the program to its end and hands back its exit code and what it wrote to its
// standard output and error. `applicationName` empty: the program is the command line's
// first word. Throws std::runtime_error when the program cannot be started or does not
// end within a minute (it is then ended), so a hanging child fails the test.
ProcessResult RunProcess(const std::wstring& commandLine, const std::wstring& applicationName = std::wstring());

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
