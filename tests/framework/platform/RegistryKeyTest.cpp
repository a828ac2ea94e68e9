/*
 * Checks how RegistryKey opens keys and reads string values, using real keys under
 * HKEY_LOCAL_MACHINE. A test writes through a ScratchRegistryKey, opens the same path with Open,
 * and then looks at both the result of ReadString and the text it leaves in the output string.
 * Failures are checked either as a plain false or as a Win32Exception with its exact text.
 * StoredValueTest runs this path over a table of raw types and byte counts, while the last test
 * leaves the writing to a separate reg.exe. A key has to be opened before a value is read from it.
 */
#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "platform/RegistryKey.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ChildProcess.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchRegistryKey.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::ScratchRegistryKey;
using Util::RegistryKey;

// The paths below are built from this one, so it has to stay first: constants of one source file
// are initialized from top to bottom.
const std::wstring kKeyPath = TestSupport::PerProcessName(L"Software\\VantrelTests\\RegistryKey");
const std::wstring kOtherKeyPath = kKeyPath + L"\\Other";
// No test writes this key. It lies below kKeyPath, so only the last part of the path is missing.
const std::wstring kMissingKeyPath = kKeyPath + L"\\Missing";
const std::wstring kMachine = RegistryKey::GetLocalMachineName();

class RegistryKeyTest : public testing::Test {
protected:
    // Written in the 32-bit view, where the class reads.
    ScratchRegistryKey m_key{HKEY_LOCAL_MACHINE, kKeyPath, KEY_WOW64_32KEY};
    // Starts without an open key; googletest builds a new fixture for each test, so an opened key
    // does not carry over.
    RegistryKey m_registry;
};

TEST_F(RegistryKeyTest, MissingKeyIsFalseUnlessItMustExist)
{
    // The first argument decides how a missing key is told: false gives a plain false, true gives
    // the exception checked next.
    EXPECT_FALSE(m_registry.Open(false, kMachine, kMissingKeyPath));
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [&] { RegistryKey().Open(true, kMachine, kMissingKeyPath); },
        Util::FormatErrorText(L"Failed to open key HKEY_LOCAL_MACHINE\\" + kMissingKeyPath, ERROR_FILE_NOT_FOUND)));
}

TEST_F(RegistryKeyTest, RootNameEndingInABackslashGetsNoSecondOne)
{
    // The root comes in as "HKEY_LOCAL_MACHINE\" here, yet the message must match the one for the
    // bare root name, with a single separator before the path.
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [&] { RegistryKey().Open(true, kMachine + L"\\", kMissingKeyPath); },
        Util::FormatErrorText(L"Failed to open key HKEY_LOCAL_MACHINE\\" + kMissingKeyPath, ERROR_FILE_NOT_FOUND)));
}

TEST_F(RegistryKeyTest, FailedOpenLeavesTheOpenKeyInPlace)
{
    m_key.WriteString(L"Name", L"first");
    ASSERT_TRUE(m_registry.Open(true, kMachine, kKeyPath));
    // Both ways of failing are tried, the false result and the exception. Neither may close or
    // replace the key opened before, so the read below still finds "first".
    EXPECT_FALSE(m_registry.Open(false, kMachine, kMissingKeyPath));
    EXPECT_THROW(m_registry.Open(true, kMachine, kMissingKeyPath), Util::Win32Exception);
    std::wstring value;
    EXPECT_TRUE(m_registry.ReadString(L"Name", value));
    EXPECT_EQ(L"first", value);
}

TEST_F(RegistryKeyTest, OpenAgainReplacesTheKey)
{
    m_key.WriteString(L"Name", L"first");
    // A subkey of the fixture's key. Being a local, it is destroyed before m_key, so the child
    // goes before its parent.
    const ScratchRegistryKey other(HKEY_LOCAL_MACHINE, kOtherKeyPath, KEY_WOW64_32KEY);
    other.WriteString(L"Name", L"second");
    ASSERT_TRUE(m_registry.Open(true, kMachine, kKeyPath));
    ASSERT_TRUE(m_registry.Open(true, kMachine, kOtherKeyPath));
    std::wstring value;
    EXPECT_TRUE(m_registry.ReadString(L"Name", value));
    EXPECT_EQ(L"second", value);
}

TEST_F(RegistryKeyTest, ReadsTheThirtyTwoBitViewOnly)
{
    // On 64-bit Windows the two views of this path are separate keys, so View can hold a different
    // text in each.
    const ScratchRegistryKey nativeView(HKEY_LOCAL_MACHINE, kKeyPath, KEY_WOW64_64KEY);
    nativeView.WriteString(L"View", L"64-bit view");
    nativeView.WriteString(L"OnlyIn64", L"64-bit view");
    m_key.WriteString(L"View", L"32-bit view");
    ASSERT_TRUE(m_registry.Open(true, kMachine, kKeyPath));
    std::wstring value;
    EXPECT_TRUE(m_registry.ReadString(L"View", value));
    EXPECT_EQ(L"32-bit view", value);
    // Catches a fallback: a reader that tried the 64-bit view after missing the value in the
    // 32-bit one would return true here.
    EXPECT_FALSE(m_registry.ReadString(L"OnlyIn64", value));
}

struct StoredValueCase : TestSupport::NamedRow {
    DWORD type;
    // Holds the terminator too, where the row has one; the test adds none.
    std::wstring units;
    int byteTrim;  // bytes cut from the end of `units`
    bool expectedRead;
    std::wstring expectedText;
};

std::vector<StoredValueCase> StoredValues()
{
    // With its terminator this makes 10000 units, or 20000 bytes, the longest text the table
    // expects to be read.
    const std::wstring longest(9999, L'v');
    // Texts with a NUL inside are built with an explicit length, because the plain constructor
    // stops at the first NUL. L"11\0.0\0" with length 6 stores all six units, and the reader must
    // give back only "11".
    return {
        {"PlainString", REG_SZ, std::wstring(L"11.0.25\0", 8), 0, true, L"11.0.25"},
        {"ExpandStringStaysUnexpanded", REG_EXPAND_SZ, std::wstring(L"%SystemRoot%\0", 13), 0, true, L"%SystemRoot%"},
        {"ZeroBytesIsEmpty", REG_SZ, L"", 0, true, L""},
        {"EmbeddedNulEndsTheText", REG_SZ, std::wstring(L"11\0.0\0", 6), 0, true, L"11"},
        {"NineThousandNineHundredNinetyNineCharacters", REG_SZ, longest + L'\0', 0, true, longest},
        {"MissingTerminator", REG_SZ, L"11.0.25", 0, false, L""},
        {"OddByteCount", REG_SZ, std::wstring(L"11\0", 3), 1, false, L""},
        {"DwordIsNoString", REG_DWORD, std::wstring(L"\x0001\0", 2), 0, false, L""},
        {"MultiStringIsNoString", REG_MULTI_SZ, std::wstring(L"a\0\0", 3), 0, false, L""},
    };
}

class StoredValueTest : public RegistryKeyTest, public testing::WithParamInterface<StoredValueCase> {};

TEST_P(StoredValueTest, ReadsUsableStringsOnly)
{
    const StoredValueCase& row = GetParam();
    if (std::string(row.name) == "MissingTerminator" && TestSupport::RunningUnderWine())
        GTEST_SKIP() << "Wine's RegQueryValueExW appends the missing NUL and counts it";
    // The size is in bytes. OddByteCount has 3 units, so 3 * 2 - 1 = 5 bytes are stored and the
    // terminator is cut in half.
    m_key.Write(L"Value", row.type, row.units.data(),
                static_cast<DWORD>(row.units.size() * sizeof(wchar_t) - row.byteTrim));
    ASSERT_TRUE(m_registry.Open(true, kMachine, kKeyPath));
    // Starts with text so that the rows expecting false also show that ReadString empties the
    // output.
    std::wstring value = L"left over";
    EXPECT_EQ(row.expectedRead, m_registry.ReadString(L"Value", value));
    EXPECT_EQ(row.expectedText, value);
}

INSTANTIATE_TEST_SUITE_P(RegistryKey, StoredValueTest, testing::ValuesIn(StoredValues()), TestSupport::RowName());

TEST_F(RegistryKeyTest, MissingValueIsFalse)
{
    m_key.WriteString(L"Other", L"x");
    ASSERT_TRUE(m_registry.Open(true, kMachine, kKeyPath));
    std::wstring value = L"left over";
    EXPECT_FALSE(m_registry.ReadString(L"IERegVersion", value));
    EXPECT_EQ(L"", value);
}

TEST_F(RegistryKeyTest, ValueLargerThanTheBufferThrowsMoreData)
{
    // One character more than the longest row of the table. The read must throw, not return false
    // or a shortened text.
    m_key.WriteString(L"Big", std::wstring(10000, L'v'));
    ASSERT_TRUE(m_registry.Open(true, kMachine, kKeyPath));
    std::wstring value;
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [&] { m_registry.ReadString(L"Big", value); },
        Util::FormatErrorText(L"Failed to read value Big in HKEY_LOCAL_MACHINE\\" + kKeyPath + L"\\",
                              ERROR_MORE_DATA),
        HRESULT_FROM_WIN32(ERROR_MORE_DATA)));
}

// The value is written by Wine's reg.exe of the other architecture (a 32-bit one from a
// 64-bit test, a 64-bit one asked for the 32-bit view from a 32-bit test) and read here.
TEST_F(RegistryKeyTest, ReadsAValueWrittenByAProcessOfTheOtherArchitecture)
{
    wchar_t windows[MAX_PATH] = {};
    ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
#ifdef _WIN64
    const std::wstring writer = std::wstring(windows) + L"\\syswow64\\reg.exe";
    const wchar_t* writtenBy = L"written by a 32-bit process";
#else
    // A 32-bit process asking for system32 is redirected to syswow64; sysnative is the name that
    // leads it to the 64-bit programs.
    const std::wstring writer = std::wstring(windows) + L"\\sysnative\\reg.exe";
    const wchar_t* writtenBy = L"written by a 64-bit process";
#endif
    // /reg:32 makes either writer use the view the class reads, and /f keeps reg.exe from asking
    // before it overwrites a value.
    const auto result = TestSupport::RunProcess(L"\"" + writer + L"\" add \"HKLM\\" + kKeyPath +
                                                L"\" /v Cross /d \"" + writtenBy + L"\" /reg:32 /f");
    ASSERT_EQ(0u, result.exitCode) << result.output;

    ASSERT_TRUE(m_registry.Open(true, kMachine, kKeyPath));
    std::wstring value;
    EXPECT_TRUE(m_registry.ReadString(L"Cross", value));
    EXPECT_EQ(writtenBy, value);
}

}  // namespace
