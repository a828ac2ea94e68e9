#include "base/AutoCloseHandle.h"
#include "support/checks/NamedRow.h"
#include "support/registry_and_files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Whether each holder counts `value` as something to close. The value is detached again,
// so nothing is closed.
bool FileHandleHolds(HANDLE value)
{
    Util::AutoCloseFileHandle holder(value);
    const bool held = holder.IsValid();
    holder.Detach();
    return held;
}

bool HandleHolds(HANDLE value)
{
    Util::AutoCloseHandle holder(value);
    const bool held = holder.IsValid();
    holder.Detach();
    return held;
}

struct EmptyValueCase : TestSupport::NamedRow {
    bool (*holds)(HANDLE);
    HANDLE value;
    bool held;
};

const EmptyValueCase kEmptyValues[] = {
    {"FileHandleIsEmptyAtInvalidHandleValue", FileHandleHolds, INVALID_HANDLE_VALUE, false},
    // CreateFileW never returns null; only its own failure value is empty.
    {"FileHandleHoldsNull", FileHandleHolds, nullptr, true},
    {"HandleIsEmptyAtNull", HandleHolds, nullptr, false},
    // Why a file needs the other holder: this one would take a failed open for a handle.
    {"HandleHoldsInvalidHandleValue", HandleHolds, INVALID_HANDLE_VALUE, true},
};

class AutoCloseHandleEmptyValue : public testing::TestWithParam<EmptyValueCase> {};

TEST_P(AutoCloseHandleEmptyValue, IsTheFailureValueOfItsCalls)
{
    EXPECT_EQ(GetParam().held, GetParam().holds(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(AutoCloseHandle, AutoCloseHandleEmptyValue, testing::ValuesIn(kEmptyValues),
                         TestSupport::RowName());

// Opened without sharing, so a second open shows whether the first is still open.
Util::AutoCloseFileHandle OpenExclusive(const std::wstring& path)
{
    return Util::AutoCloseFileHandle(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class AutoCloseFileHandle : public testing::Test {
protected:
    bool IsOpen() { return !OpenExclusive(m_path).IsValid() && ::GetLastError() == ERROR_SHARING_VIOLATION; }

    TestSupport::ScratchFolder m_folder{L"AutoCloseFileHandle"};
    const std::wstring m_path = m_folder.File(L"held.txt");
};

TEST_F(AutoCloseFileHandle, ClosesTheFileWhenItGoes)
{
    {
        const Util::AutoCloseFileHandle file = OpenExclusive(m_path);
        ASSERT_TRUE(file.IsValid()) << ::GetLastError();
        EXPECT_TRUE(IsOpen());
    }
    EXPECT_FALSE(IsOpen());
}

TEST_F(AutoCloseFileHandle, MovedFileIsClosedByItsLastOwnerOnly)
{
    Util::AutoCloseFileHandle owner;
    {
        Util::AutoCloseFileHandle opened = OpenExclusive(m_path);
        ASSERT_TRUE(opened.IsValid()) << ::GetLastError();
        owner = std::move(opened);
    }
    EXPECT_TRUE(IsOpen());
    owner.Reset();
    EXPECT_FALSE(IsOpen());
}

TEST_F(AutoCloseFileHandle, FailedOpenLeavesItEmptyWithTheOpenError)
{
    const Util::AutoCloseFileHandle file = OpenExclusive(m_folder.File(L"missing\\held.txt"));
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), ::GetLastError());
}

// A handle protected from closing makes CloseHandle fail and set its own error.
TEST(AutoCloseHandle, FailedCloseKeepsTheLastError)
{
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    ASSERT_TRUE(::SetHandleInformation(event, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE));
    {
        Util::AutoCloseHandle holder(event);
        ::SetLastError(1234);
        holder.Reset();
        EXPECT_EQ(1234u, ::GetLastError());
    }
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(event, 0)) << "the protected handle is still open";
    ::SetHandleInformation(event, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0);
    EXPECT_TRUE(::CloseHandle(event));
}

}  // namespace
