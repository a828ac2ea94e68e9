// The add-on module's application object, started and ended in this program as the
// module's entry point does at load and unload.
#include "BrowserHelperObject.h"
#include "LoadPolicy.h"
#include "TablinxApp.h"
#include "TablinxMachineState.h"

#include "comlib/ComModule.h"
#include "identity/ReportContext.h"
#include "options/AppOptionReadScope.h"
#include "options/AppOptions.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

class TablinxAppLifeCycle : public testing::Test {
protected:
    TablinxAppLifeCycle() { m_app.SetInstanceHandle(::GetModuleHandleW(nullptr)); }

    CTablinxApp m_app;
};

TEST_F(TablinxAppLifeCycle, ReportContextIsBuiltAtStartUpAndClearedAtShutDown)
{
    ASSERT_EQ(nullptr, VtUI::GetReportContext());
    ASSERT_TRUE(m_app.InitInstance());

    const auto context = VtUI::GetReportContext();
    ASSERT_NE(nullptr, context);
    std::wstring exeLeafName;
    for (const auto& [name, value] : *context)
        if (name == "ExeLeafName")
            exeLeafName = value;
    EXPECT_EQ(L"tablinx_app_tests.exe", exeLeafName);

    m_app.ExitInstance();
    EXPECT_EQ(nullptr, VtUI::GetReportContext());
}

TEST_F(TablinxAppLifeCycle, ShutDownReleasesTheCachedClassFactory)
{
    ASSERT_TRUE(m_app.InitInstance());
    const LONG locksBefore = ComLib::GetModule().GetLockCount();
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, ComLib::GetModule().GetClassObject(CLSID_BrowserHelperObject, IID_IClassFactory,
                                                       reinterpret_cast<void**>(&factory)));

    m_app.ExitInstance();
    // The object table's reference went at shut-down: this test's is the last one.
    EXPECT_EQ(0u, factory->Release());
    EXPECT_EQ(locksBefore, ComLib::GetModule().GetLockCount());
}

// The start-up reads its options through one open of the key. Someone deletes the key and
// makes it again meanwhile, now with NoLoadBHO = 1: the browser may no longer load the add-on.
TEST(TablinxLoadPolicy, NoLoadBHOInAKeyMadeAgainDuringStartUpIsSeen)
{
    TablinxTests::TablinxOptions options;
    options.Set(L"NoLoadBHO", 0);
    Cmn::AppOptions::Initialize(TablinxTests::kOptionKey);
    const Cmn::AppOptionReadScope startUp;
    EXPECT_TRUE(IsLoadAllowed(L"iexplore.exe"));

    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, TablinxTests::kOptionKey));
    options.Set(L"NoLoadBHO", 1);

    EXPECT_FALSE(IsLoadAllowed(L"iexplore.exe"));
}

}  // namespace
