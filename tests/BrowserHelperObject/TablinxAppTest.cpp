// The add-on module's application object, started and ended in this program as the
// module's entry point does at load and unload.
#include "BrowserHelperObject.h"
#include "TablinxApp.h"

#include "comlib/ComModule.h"
#include "identity/ReportContext.h"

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

}  // namespace
