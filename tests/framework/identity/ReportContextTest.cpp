#include "identity/ProductIdentity.h"
#include "identity/ReportContext.h"
#include "identity/WindowsDescription.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/TestThread.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using VtUI::ReportContext;

class ReportContextTest : public testing::Test {
protected:
    void TearDown() override { VtUI::SetReportContext(nullptr); }
};

std::vector<std::string> Names(const ReportContext& context)
{
    std::vector<std::string> names;
    for (const auto& entry : context)
        names.push_back(entry.first);
    return names;
}

std::wstring ValueOf(const ReportContext& context, const std::string& name)
{
    for (const auto& entry : context)
        if (entry.first == name)
            return entry.second;
    return L"<missing>";
}

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

TEST_F(ReportContextTest, IsEmptyUntilBuilt)
{
    EXPECT_EQ(nullptr, VtUI::GetReportContext());
}

TEST_F(ReportContextTest, BuildDescribesThisProcessInReportOrder)
{
    VtUI::BuildReportContext();
    const auto context = VtUI::GetReportContext();
    ASSERT_NE(nullptr, context);
    EXPECT_EQ((std::vector<std::string>{"OS", "Version", "Edition", "Build Type", "ExeLeafName", "CommandLine"}),
              Names(*context));
    EXPECT_EQ(VtUI::GetWindowsDescription(), ValueOf(*context, "OS"));
    EXPECT_EQ(VtUI::GetVersionText(), ValueOf(*context, "Version"));
    EXPECT_EQ(L"Professional", ValueOf(*context, "Edition"));
    EXPECT_EQ(VtUI::GetBuildType(), ValueOf(*context, "Build Type"));
    EXPECT_EQ(L"identity_tests.exe", ValueOf(*context, "ExeLeafName"));
    EXPECT_EQ(::GetCommandLineW(), ValueOf(*context, "CommandLine"));
}

TEST_F(ReportContextTest, ClearingLeavesNoContext)
{
    VtUI::BuildReportContext();
    VtUI::SetReportContext(nullptr);
    EXPECT_EQ(nullptr, VtUI::GetReportContext());
}

TEST_F(ReportContextTest, ReaderKeepsItsListWhileItIsReplaced)
{
    VtUI::SetReportContext(std::make_shared<ReportContext>(ReportContext{{"Name", L"first"}}));
    const auto held = VtUI::GetReportContext();

    VtUI::SetReportContext(std::make_shared<ReportContext>(ReportContext{{"Name", L"second"}}));
    EXPECT_EQ(L"first", held->front().second);
    EXPECT_EQ(L"second", VtUI::GetReportContext()->front().second);
}

TEST_F(ReportContextTest, ReplacedListIsFreedWhenNoReaderHoldsIt)
{
    auto list = std::make_shared<ReportContext>(ReportContext{{"Name", L"first"}});
    std::weak_ptr<const ReportContext> watch = list;
    VtUI::SetReportContext(std::move(list));
    VtUI::SetReportContext(nullptr);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ReportContextTest, ConcurrentReadersAlwaysSeeAWholeList)
{
    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    std::vector<TestSupport::TestThread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                const auto context = VtUI::GetReportContext();
                if (context && (context->size() != 2 || (*context)[0].second != (*context)[1].second))
                    ++broken;
            }
        });
    for (int round = 0; round < 2000; ++round) {
        const std::wstring value = std::to_wstring(round);
        VtUI::SetReportContext(std::make_shared<ReportContext>(ReportContext{{"A", value}, {"B", value}}));
    }
    stop = true;
    for (TestSupport::TestThread& reader : readers)
        reader.Join();
    EXPECT_EQ(0, broken.load());
}

// A child run of this program with an empty command line (the test filter travels in
// the environment) reports the entry it built.
TEST_F(ReportContextTest, EmptyCommandLineGivesAnEmptyEntry)
{
    if (std::getenv("VANTREL_REPORT_CONTEXT_CHILD") != nullptr) {
        VtUI::BuildReportContext();
        std::printf("CommandLine=[%ls]\n", ValueOf(*VtUI::GetReportContext(), "CommandLine").c_str());
        return;
    }
    if (TestSupport::RunningUnderWine())
        GTEST_SKIP() << "Wine gives a process started with an empty command line its program's name instead";
    ::SetEnvironmentVariableW(L"VANTREL_REPORT_CONTEXT_CHILD", L"1");
    ::SetEnvironmentVariableW(L"GTEST_FILTER", L"ReportContextTest.EmptyCommandLineGivesAnEmptyEntry");
    const auto result = TestSupport::RunProcess(L"", OwnPath());
    ::SetEnvironmentVariableW(L"VANTREL_REPORT_CONTEXT_CHILD", nullptr);
    ::SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
    EXPECT_EQ(0u, result.exitCode) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("CommandLine=[]")) << result.output;
}

}  // namespace
