// The machine-wide version value as the registration helper reads it (RegistryKey, the
// 32-bit view of HKEY_LOCAL_MACHINE) after someone stored a random value there: the read
// gives the text, answers false, or throws the read failure of a value too large for its
// buffer; nothing else.
#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "platform/RegistryKey.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/RandomInput.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/RandomRegistryValue.h"
#include "support/registry_and_files/ScratchRegistryKey.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace {

using TestSupport::ExpectedStringRead;
using TestSupport::RandomRegistryValue;
using Util::RegistryKey;

// The key lies in a machine-wide hive, so a name of its own for each process keeps parallel runs
// from writing over each other's value.
const std::wstring kKeyPath = TestSupport::PerProcessName(L"Software\\VantrelTests\\VersionValue");
constexpr wchar_t kValueName[] = L"IERegVersion";

TEST(RegistryKeyRandomValues, VersionValueReadsAsTextFalseOrTheReadFailure)
{
    // Written through the 32-bit view, where RegistryKey reads; in a 64-bit build the default view
    // would be a different key.
    const TestSupport::ScratchRegistryKey machineKey(HKEY_LOCAL_MACHINE, kKeyPath, KEY_WOW64_32KEY);
    machineKey.WriteString(L"Other", L"");
    RegistryKey key;
    // Opened once for the whole run; each round reads the newly stored value through the same open
    // key.
    ASSERT_TRUE(key.Open(true, RegistryKey::GetLocalMachineName(), kKeyPath));
    // The message does not depend on the stored data, so one text serves all rounds.
    const std::wstring tooLarge = Util::FormatErrorText(
        std::wstring(L"Failed to read value ") + kValueName + L" in HKEY_LOCAL_MACHINE\\" + kKeyPath + L"\\",
        ERROR_MORE_DATA);
    const bool underWine = TestSupport::RunningUnderWine();

    TestSupport::RandomInput random;
    for (int round = 0; round < 1500; ++round) {
        // Each round replaces the value of the same name, type included, so nothing of the
        // previous round remains.
        const RandomRegistryValue value = TestSupport::MakeRandomRegistryValue(random);
        TestSupport::WriteRandomRegistryValue(machineKey, kValueName, value);
        const ExpectedStringRead expected = TestSupport::ExpectStringRead(value);
        // Not empty at the start, so the last check shows that a read answering false also clears
        // the text.
        std::wstring text = L"left over";
        if (expected.outcome == ExpectedStringRead::Outcome::TooLarge) {
            ASSERT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
                [&] { key.ReadString(kValueName, text); }, tooLarge, HRESULT_FROM_WIN32(ERROR_MORE_DATA)))
                << TestSupport::DescribeRandomRegistryValue(value);
            continue;
        }
        bool read = false;
        // Without this catch an unexpected exception would end the test without telling which
        // random value caused it.
        try {
            read = key.ReadString(kValueName, text);
        } catch (const std::exception& e) {
            FAIL() << "threw " << e.what() << TestSupport::DescribeRandomRegistryValue(value);
        }
        // Skips only a read that succeeded with the right text; a wrong text or a false answer
        // still goes to the checks below.
        if (expected.unterminated && underWine && read && text == expected.text)
            continue;  // Wine's gap: see ExpectedStringRead::unterminated
        const bool isText = expected.outcome == ExpectedStringRead::Outcome::Text;
        ASSERT_EQ(isText, read) << TestSupport::DescribeRandomRegistryValue(value);
        ASSERT_EQ(isText ? expected.text : L"", text) << TestSupport::DescribeRandomRegistryValue(value);
    }
}

}  // namespace
