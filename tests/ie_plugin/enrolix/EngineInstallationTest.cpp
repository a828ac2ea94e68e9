// The message of a failed request for the engine's class, as the user reads it.
#include "EngineInstallation.h"

#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

const std::wstring kReinstallAdvice =
    L"Vantrel is not correctly installed. This may occur if a reboot was requested during setup but has not yet "
    L"been completed.\r\n\r\nPlease re-run the setup program to fix the problem or uninstall Vantrel from the "
    L"Control Panel\r\n";

struct MessageCase : TestSupport::NamedRow {
    UINT_PTR engineHandle;
    const wchar_t* versionText;
    const wchar_t* expectedAfterAdvice;
};

const MessageCase kMessageCases[] = {
    {"NoEngineLoaded", 0, L"", L"h=0x0 v=\r\n\r\n[EXP:456]"},
    // Lower-case hex without the leading zero of its eight-digit form.
    {"EngineLoaded", 0x0AB50000, L"11.0.25", L"h=0xab50000 v=11.0.25\r\n\r\n[EXP:456]"},
};

class EngineNotInstalledMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(EngineNotInstalledMessage, NamesTheEnginesHandleAndVersion)
{
    const MessageCase& row = GetParam();
    EXPECT_EQ(kReinstallAdvice + row.expectedAfterAdvice,
              BuildEngineNotInstalledMessage(reinterpret_cast<HMODULE>(row.engineHandle), row.versionText));
}

INSTANTIATE_TEST_SUITE_P(Rows, EngineNotInstalledMessage, testing::ValuesIn(kMessageCases), TestSupport::RowName());

}  // namespace
