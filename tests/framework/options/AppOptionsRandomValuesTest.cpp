// Every option of the system read back after someone stored a random value under its
// name: the read gives the value or the option's default, by the store's rules, and
// never fails.
#include "options/AppOptions.h"
#include "support/checks/RandomInput.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/RandomRegistryValue.h"
#include "support/registry_and_files/ScratchRegistryKey.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Cmn::AppOptions;
using TestSupport::ExpectedStringRead;
using TestSupport::RandomRegistryValue;

const std::wstring kOptionKey = TestSupport::PerProcessName(L"Software\\VantrelTests\\OptionValues");

struct Option {
    const char* name;
    bool isString;
    bool boolDefault;
    const wchar_t* stringDefault;
};

// The options the deliverables read, with their defaults. "MiniDumpPath" defaults to a
// computed folder; any text stands for it here.
const std::vector<Option> kOptions = {
    {"NoLoadBHO", false, false, nullptr},
    {"AllowExplorerBHO", false, false, nullptr},
    {"DisableExceptionHandler", false, false, nullptr},
    {"DebuggerPresent", false, false, nullptr},
    {"InstallTerminateHandler", false, true, nullptr},
    {"TopLevelExceptionHandler", false, false, nullptr},
    {"WriteMiniDumpOnError", false, true, nullptr},
    {"WriteFullMiniDump", false, false, nullptr},
    {"MiniDumpPath", true, false, L"C:\\computed\\dump folder"},
    {"ErrorEmailAddress", true, false, L""},
    {"SendError", false, true, nullptr},
    {"ErrorEmail", false, false, nullptr},
    {"IERegVersion", true, false, L""},
};

// A bool is read from REG_DWORD data of exactly four bytes only, little-endian.
bool ExpectedBool(const RandomRegistryValue& value, bool defaultValue)
{
    if (value.type != REG_DWORD || value.data.size() != sizeof(DWORD))
        return defaultValue;
    DWORD number = 0;
    for (std::size_t i = 0; i < value.data.size(); ++i)
        number |= static_cast<DWORD>(value.data[i]) << (8 * i);
    return number != 0;
}

TEST(AppOptionsRandomValues, EveryOptionReadsItsValueOrItsDefault)
{
    const TestSupport::ScratchRegistryKey optionKey(HKEY_CURRENT_USER, kOptionKey);
    AppOptions::Initialize(kOptionKey);
    const bool underWine = TestSupport::RunningUnderWine();

    TestSupport::RandomInput random;
    for (int round = 0; round < 100; ++round) {
        for (const Option& option : kOptions) {
            const RandomRegistryValue value = TestSupport::MakeRandomRegistryValue(random);
            const std::wstring valueName(option.name, option.name + std::strlen(option.name));
            TestSupport::WriteRandomRegistryValue(optionKey, valueName, value);
            if (!option.isString) {
                ASSERT_EQ(ExpectedBool(value, option.boolDefault),
                          AppOptions::GetBool(option.name, option.boolDefault))
                    << option.name << ", " << TestSupport::DescribeRandomRegistryValue(value);
                continue;
            }
            const std::wstring actual = AppOptions::GetString(option.name, option.stringDefault);
            const ExpectedStringRead expected = TestSupport::ExpectStringRead(value);
            const std::wstring text = expected.outcome == ExpectedStringRead::Outcome::Text
                                          ? expected.text
                                          : std::wstring(option.stringDefault);
            if (expected.unterminated && underWine && actual == expected.text)
                continue;  // Wine's gap: see ExpectedStringRead::unterminated
            ASSERT_EQ(text, actual) << option.name << ", " << TestSupport::DescribeRandomRegistryValue(value);
        }
    }
}

}  // namespace
