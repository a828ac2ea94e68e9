#include "appcore/AppCore.h"
#include "base/Exceptions.h"
#include "errors/ExceptionPresenter.h"
#include "support/checks/ExpectThrows.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Outside the anonymous namespace: there the compiler would know every class derived
// from the base and call the one override directly.
struct PureVirtualBase {
    // Read back through a volatile pointer, the object's type is unknown to the compiler:
    // the call goes through the vtable of the object under construction, whose slot is
    // the pure virtual call handler.
    PureVirtualBase()
    {
        PureVirtualBase* volatile self = this;
        self->Pure();
    }
    virtual ~PureVirtualBase() = default;
    virtual void Pure() = 0;
};

struct PureVirtualDerived : PureVirtualBase {
    void Pure() override {}
};

namespace {

const std::wstring kOptionKey = TestSupport::PerProcessName(L"Software\\VantrelTests\\AppCore");

class TestApp : public VtUI::AppCore {
public:
    TestApp(const std::wstring& name, bool initThrows, bool exitThrows)
        : AppCore(name), m_initThrows(initThrows), m_exitThrows(exitThrows)
    {
    }

    int exitCalls = 0;

protected:
    bool DoInitInstance() override
    {
        if (m_initThrows)
            throw Util::Win32Exception(L"start-up failed", ERROR_ACCESS_DENIED);
        return true;
    }
    int DoExitInstance() override
    {
        ++exitCalls;
        if (m_exitThrows)
            throw std::runtime_error("shut-down failed");
        return 42;
    }
    std::wstring GetAppOptionsRegKey() const override { return kOptionKey; }

private:
    bool m_initThrows;
    bool m_exitThrows;
};

// A start-up that declines without an error, counting its runs.
class RefusingApp : public TestApp {
public:
    RefusingApp() : TestApp(L"", false, false) {}
    int initCalls = 0;

protected:
    bool DoInitInstance() override
    {
        ++initCalls;
        return false;
    }
};

// An option key one character too long for the store.
class LongOptionKeyApp : public RefusingApp {
protected:
    std::wstring GetAppOptionsRegKey() const override { return std::wstring(260, L'k'); }
};

struct ShownReport {
    std::wstring kind;
    std::wstring text;
};

// Reports are answered with "continue" and kept; no dumps are written.
class AppCoreTest : public testing::Test {
protected:
    AppCoreTest() : m_options(HKEY_CURRENT_USER, kOptionKey)
    {
        m_options.WriteDWORD(L"WriteMiniDumpOnError", 0);
        Util::SetExceptionPresenterForTesting(
            [this](const std::wstring& kind, const std::wstring& text, CWnd*, const std::wstring&) {
                m_reports.push_back({kind, text});
                return 1;
            });
    }
    ~AppCoreTest() override { Util::SetExceptionPresenterForTesting(nullptr); }

    TestSupport::ScratchRegistryKey m_options;
    std::vector<ShownReport> m_reports;
};

TEST_F(AppCoreTest, StartAndStopRunTheApplicationsSteps)
{
    TestApp app(L"", false, false);
    EXPECT_TRUE(app.InitInstance());
    EXPECT_EQ(42, app.ExitInstance());
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(AppCoreTest, ThrowingStartUpIsReportedAndGivesFalseButShutDownStillRuns)
{
    TestApp app(L"", true, false);
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(1u, m_reports.size());
    EXPECT_EQ(L"Exception", m_reports[0].kind);
    EXPECT_EQ(0u, m_reports[0].text.find(L"start-up failed\r\nError = 5")) << m_reports[0].text;
    EXPECT_NE(std::wstring::npos, m_reports[0].text.find(L"\r\nAppCore::SafeInitInstance"));
    EXPECT_EQ(42, app.ExitInstance());
}

TEST_F(AppCoreTest, DecliningStartUpGivesFalseWithoutAReport)
{
    RefusingApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(1, app.initCalls);
    EXPECT_TRUE(m_reports.empty());
}

// The option store is set up before the guarded start-up, so its refusal is no report.
TEST_F(AppCoreTest, TooLongOptionKeyThrowsBeforeTheGuardedStartUp)
{
    LongOptionKeyApp app;
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { app.InitInstance(); },
                                                                "appOptionsRegKey.size() < 260"));
    EXPECT_EQ(0, app.initCalls);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(AppCoreTest, ThrowingShutDownIsReportedAndGivesZero)
{
    TestApp app(L"", false, true);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(0, app.ExitInstance());
    EXPECT_EQ(1, app.exitCalls);
    ASSERT_EQ(1u, m_reports.size());
    EXPECT_EQ(L"std::exception", m_reports[0].kind);
    EXPECT_NE(std::wstring::npos, m_reports[0].text.find(L"shut-down failed\r\n\r\nAppCore::SafeExitInstance"));
}

TEST_F(AppCoreTest, EmptyNameGivesTheProductName)
{
    {
        TestApp named(L"Named", false, false);
        EXPECT_EQ(L"Named", named.GetAppName());
    }
    TestApp unnamed(L"", false, false);
    EXPECT_EQ(L"Vantrel Professional", unnamed.GetAppName());
}

TEST_F(AppCoreTest, AfterStartUpRuntimeFailuresBecomeExceptions)
{
    TestApp app(L"", false, false);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::bad_alloc>(
        [] {
            volatile std::size_t huge = static_cast<std::size_t>(-1) / 2;
            char* volatile kept = new char[huge];
            delete[] kept;
        },
        "bad allocation"));
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([] { PureVirtualDerived object; },
                                                                "Pure virtual call error"));
    app.ExitInstance();
}

}  // namespace
