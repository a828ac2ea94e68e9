// The helper's application object in this program, started and ended as the class
// library does: which start-ups reach COM at all. Every logon runs the helper, so a user
// whose registration is up to date must cost no COM. COM is watched through this
// program's imports of ole32, through which the application's code calls it.
#include "EnrolixApp.h"
#include "ThreadApartment.h"

#include "errors/ExceptionPresenter.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ImportReplacement.h"
#include "support/product_state/PlugInOption.h"
#include "support/product_state/RegistrationVersionsState.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <type_traits>
#include <vector>

namespace EnrolixTests {
namespace {

int s_coInitializeExCalls = 0;
int s_coGetClassObjectCalls = 0;
void* s_originalCoInitializeEx = nullptr;

HRESULT WINAPI CountingCoInitializeEx(LPVOID reserved, DWORD model)
{
    ++s_coInitializeExCalls;
    return reinterpret_cast<decltype(&::CoInitializeEx)>(s_originalCoInitializeEx)(reserved, model);
}

// The engine's class as if it were not registered, whatever this machine holds: a run
// that asks for it ends in the not-correctly-installed report, never in an engine call.
HRESULT WINAPI UnregisteredCoGetClassObject(REFCLSID, DWORD, LPVOID, REFIID, LPVOID* object)
{
    ++s_coGetClassObjectCalls;
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
}

static_assert(std::is_same_v<decltype(&CountingCoInitializeEx), decltype(&::CoInitializeEx)>);
static_assert(std::is_same_v<decltype(&UnregisteredCoGetClassObject), decltype(&::CoGetClassObject)>);

struct StartUpCase : TestSupport::NamedRow {
    bool machineKey;
    const wchar_t* machineVersion;  // null: no value
    const wchar_t* userVersion;     // null: no value
    int expectedComCalls;           // of CoInitializeEx and of CoGetClassObject each
};

const StartUpCase kStartUpCases[] = {
    {"NoMachineKey", false, nullptr, L"11.0.25", 0},
    {"MachineKeyWithoutVersion", true, nullptr, L"11.0.25", 0},
    {"EqualVersions", true, L"11.0.25", L"11.0.25", 0},
    {"UserNeverRegistered", true, L"11.0.25", nullptr, 1},
    {"UserBehind", true, L"11.0.25", L"11.0.24", 1},
    {"VersionsDifferInLetterCaseOnly", true, L"11.0.25-Beta", L"11.0.25-beta", 1},
};

// The helper's versions and COM imports for one test. Reports are kept and answered with
// "continue"; the guard writes no dump for them (it reads the option at its first call).
class EnrolixStartUp : public testing::TestWithParam<StartUpCase> {
protected:
    EnrolixStartUp()
    {
        s_coInitializeExCalls = 0;
        s_coGetClassObjectCalls = 0;
        s_originalCoInitializeEx = m_coInitializeEx.Original();
        Util::SetExceptionPresenterForTesting(
            [this](const std::wstring&, const std::wstring& text, CWnd*, const std::wstring&) {
                m_reports.push_back(text);
                return 1;
            });
        m_app.SetInstanceHandle(::GetModuleHandleW(nullptr));
    }
    ~EnrolixStartUp() override { Util::SetExceptionPresenterForTesting(nullptr); }

    TestSupport::RegistrationVersionsState m_versions;
    // After the versions, which remove the keys made for the test once they are empty again.
    const TestSupport::PlugInOption m_noDump{L"WriteMiniDumpOnError", 0};
    TestSupport::ImportReplacement m_coInitializeEx{"ole32.dll", "CoInitializeEx",
                                                    reinterpret_cast<void*>(&CountingCoInitializeEx)};
    TestSupport::ImportReplacement m_coGetClassObject{"ole32.dll", "CoGetClassObject",
                                                      reinterpret_cast<void*>(&UnregisteredCoGetClassObject)};
    std::vector<std::wstring> m_reports;
    EnrolixApp m_app;
};

TEST_P(EnrolixStartUp, ReachesComOnlyWhenTheUserIsBehind)
{
    const StartUpCase& row = GetParam();
    if (row.machineKey)
        m_versions.MachineKey().WriteString(L"InstallPath", L"C:\\Vantrel");
    if (row.machineVersion)
        m_versions.SetMachineVersion(row.machineVersion);
    if (row.userVersion)
        m_versions.SetUserVersion(row.userVersion);

    const BOOL started = m_app.InitInstance();
    m_app.ExitInstance();

    EXPECT_EQ(row.expectedComCalls, s_coInitializeExCalls);
    EXPECT_EQ(row.expectedComCalls, s_coGetClassObjectCalls);
    // A run that asked for the engine's class ended in the report; COM was given back.
    const bool reported = row.expectedComCalls > 0;
    EXPECT_EQ(!reported, started != FALSE);
    ASSERT_EQ(reported ? 1u : 0u, m_reports.size());
    if (reported) {
        EXPECT_EQ(0u, m_reports[0].find(L"Vantrel is not correctly installed.")) << m_reports[0];
        EXPECT_NE(std::wstring::npos, m_reports[0].find(L"h=0x0 v=\r\n\r\n[EXP:456]\r\nError = 0x80040154"))
            << m_reports[0];
    }
    EXPECT_EQ(Apartment::kNone, ThreadApartment());
}

INSTANTIATE_TEST_SUITE_P(Rows, EnrolixStartUp, testing::ValuesIn(kStartUpCases), TestSupport::RowName());

}  // namespace
}  // namespace EnrolixTests
