// The helper's version gate after someone stored a random value as the machine-wide
// "IERegVersion": the user's registration is due when the value is a usable text other
// than the user's version, not due when it is not usable, and a value too large for the
// read buffer is the read failure of the rules; nothing else.
#include "RegistrationVersions.h"

#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "options/AppOptions.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/RandomInput.h"
#include "support/product_state/PlugInOption.h"
#include "support/product_state/RegistrationVersionsState.h"
#include "support/registry_and_files/RandomRegistryValue.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace EnrolixTests {
namespace {

using TestSupport::ExpectedStringRead;
using TestSupport::RandomRegistryValue;
using TestSupport::RegistrationVersionsState;

const std::wstring kUserVersion = L"11.0.25";

// Now and then the user's own version, as a string of either accepted type.
RandomRegistryValue RandomMachineVersion(TestSupport::RandomInput& random)
{
    if (!random.Chance(10))
        return TestSupport::MakeRandomRegistryValue(random);
    const BYTE* units = reinterpret_cast<const BYTE*>(kUserVersion.c_str());
    return {random.Chance(50) ? static_cast<DWORD>(REG_SZ) : static_cast<DWORD>(REG_EXPAND_SZ),
            std::vector<BYTE>(units, units + (kUserVersion.size() + 1) * sizeof(wchar_t))};
}

TEST(RegistrationVersionsRandomValues, RegistrationIsDueForAnotherUsableTextOnly)
{
    const RegistrationVersionsState versions;
    versions.SetUserVersion(kUserVersion);
    Cmn::AppOptions::Initialize(TestSupport::kPlugInOptionKeyPath);
    const std::wstring tooLarge =
        Util::FormatErrorText(std::wstring(L"Failed to read value IERegVersion in ") + L"HKEY_LOCAL_MACHINE\\" +
                                  RegistrationVersionsState::kMachineKeyPath + L"\\",
                              ERROR_MORE_DATA);
    const bool underWine = TestSupport::RunningUnderWine();

    TestSupport::RandomInput random;
    for (int round = 0; round < 300; ++round) {
        const RandomRegistryValue value = RandomMachineVersion(random);
        TestSupport::WriteRandomRegistryValue(versions.MachineKey(), RegistrationVersionsState::kValueName, value);
        const ExpectedStringRead expected = TestSupport::ExpectStringRead(value);
        if (expected.outcome == ExpectedStringRead::Outcome::TooLarge) {
            ASSERT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>([] { IsUserRegistrationDue(); }, tooLarge,
                                                                          HRESULT_FROM_WIN32(ERROR_MORE_DATA)))
                << TestSupport::DescribeRandomRegistryValue(value);
            continue;
        }
        bool due = false;
        try {
            due = IsUserRegistrationDue();
        } catch (const std::exception& e) {
            FAIL() << "threw " << e.what() << TestSupport::DescribeRandomRegistryValue(value);
        }
        // Wine's gap: see ExpectedStringRead::unterminated.
        if (expected.unterminated && underWine && due == (expected.text != kUserVersion))
            continue;
        const bool isText = expected.outcome == ExpectedStringRead::Outcome::Text;
        ASSERT_EQ(isText && expected.text != kUserVersion, due) << TestSupport::DescribeRandomRegistryValue(value);
    }
}

}  // namespace
}  // namespace EnrolixTests
