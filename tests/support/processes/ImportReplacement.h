// Replaces, for its lifetime, one function that this program imports from a DLL: every
// call that the program's own code makes through its import table then goes to the
// replacement. Lets a child program watch or steer a system call made deep inside the
// code under test (a wait, a clock) without a hook in that code.
#pragma once

#include <windows.h>

namespace TestSupport {

class ImportReplacement {
public:
    // `dllName` as the import table names it (case does not matter). Throws
    // std::runtime_error when the program does not import the function by that name.
    ImportReplacement(const char* dllName, const char* functionName, void* replacement);
    ~ImportReplacement();
    ImportReplacement(const ImportReplacement&) = delete;
    ImportReplacement& operator=(const ImportReplacement&) = delete;

    // The function the import table held before.
    void* Original() const { return m_original; }

private:
    void** m_slot;
    void* m_original;
};

}  // namespace TestSupport
