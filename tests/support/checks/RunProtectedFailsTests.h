// For tests that run guarded code (dialog messages, start-up) in their own process: the
// guarded calls read their options from a key of this process, write no dumps, and a
// report of any failure fails the running test instead of showing a dialog.
#pragma once

#include "support/registry_and_files/ScratchRegistryKey.h"

namespace TestSupport {

class RunProtectedFailsTests {
public:
    // `keyName`: the options key below HKEY_CURRENT_USER, made unique for this process.
    explicit RunProtectedFailsTests(const wchar_t* keyName);
    ~RunProtectedFailsTests();
    RunProtectedFailsTests(const RunProtectedFailsTests&) = delete;
    RunProtectedFailsTests& operator=(const RunProtectedFailsTests&) = delete;

    // The options key, for a test that sets an option of a type AppOptions cannot write.
    const ScratchRegistryKey& Options() const { return m_options; }

private:
    ScratchRegistryKey m_options;
};

}  // namespace TestSupport
