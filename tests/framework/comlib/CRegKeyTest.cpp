/*
 * Checks CRegKey against the real registry below HKEY_CURRENT_USER: creating, opening, closing,
 * and reading and writing values. Results are compared as returned error codes. Tests that need
 * keys of their own work below a name made for this process, held by a ScratchRegistryKey declared
 * ahead of the CRegKey, so the key is closed before the scratch object goes.
 */
#include "comlib/CRegKey.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <gtest/gtest.h>

namespace {

const std::wstring kRoot = TestSupport::PerProcessName(L"Software\\VantrelTests\\CRegKey");
// Built from kRoot, which must stay defined above it, since these globals are initialised in the
// order they are written.
const std::wstring kNested = kRoot + L"\\Parent\\Child";

TEST(CRegKey, CreateMakesMissingParentsAndOpensTheKey)
{
    const TestSupport::ScratchRegistryKey root(HKEY_CURRENT_USER, kRoot);
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kNested.c_str(), KEY_SET_VALUE | KEY_QUERY_VALUE));
    const DWORD written = 7;
    EXPECT_EQ(ERROR_SUCCESS, key.SetValue(L"Number", REG_DWORD, &written, sizeof(written)));
    // `size` gives the room in bytes on the way in and the size of the value on the way out.
    DWORD read = 0, type = REG_NONE, size = sizeof(read);
    EXPECT_EQ(ERROR_SUCCESS, key.QueryValue(L"Number", &type, &read, &size));
    EXPECT_EQ(7u, read);
    EXPECT_EQ(ERROR_SUCCESS, key.DeleteValue(L"Number"));
    // The key itself is still open, so the error speaks of the missing value.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryValue(L"Number", &type, &read, &size));
}

TEST(CRegKey, FailedOpenKeepsTheHeldKeyAndSuccessReplacesIt)
{
    const TestSupport::ScratchRegistryKey root(HKEY_CURRENT_USER, kRoot);
    root.WriteString(L"Where", L"root");
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, kRoot.c_str(), KEY_READ | KEY_WOW64_32KEY));
    // The view is just the WOW64 flag of the access mask, without the KEY_READ rights.
    EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_32KEY), key.GetView());
    const HKEY held = key.GetHandle();

    // This test never creates kNested, so the open fails; the handle and view held before must
    // both survive.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Open(HKEY_CURRENT_USER, kNested.c_str(), KEY_READ));
    EXPECT_EQ(held, key.GetHandle());
    EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_32KEY), key.GetView());

    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, L"Software", KEY_READ));
    EXPECT_EQ(0u, key.GetView());
    DWORD type = REG_NONE;
    // "Where" was written to kRoot, so missing it shows that the object now stands for the other
    // key.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryValue(L"Where", &type, nullptr, nullptr));
}

TEST(CRegKey, CloseKeepsTheLastErrorAndForgetsTheKey)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, L"Software", KEY_READ));
    ::SetLastError(1234);
    EXPECT_EQ(ERROR_SUCCESS, key.Close());
    EXPECT_EQ(1234u, ::GetLastError());
    EXPECT_EQ(nullptr, key.GetHandle());
    // Closing without a held key also counts as success.
    EXPECT_EQ(ERROR_SUCCESS, key.Close());
}

}  // namespace
