// Starting helper programs of the tests (built next to the test program) and reading
// back what they leave: exit code and journal files.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

// `fileName` in the folder of the running test program.
std::wstring SiblingPath(const std::wstring& fileName);

// Runs `commandLine` and returns its exit code. A process still running after
// `timeoutMs` is ended and the result is STILL_ACTIVE, so a hanging child fails the
// test instead of hanging it.
DWORD RunChildProcess(const std::wstring& commandLine, DWORD timeoutMs = 30000);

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
