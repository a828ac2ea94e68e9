// The journal that child programs and the reference engine append to: lines written at
// the same time by many threads of several processes all arrive, each whole.
#include "ChildProcess.h"
#include "Journal.h"
#include "TestThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kVariable[] = L"VT_JOURNAL_TEST";
constexpr int kProcesses = 3;
constexpr int kThreads = 8;
constexpr int kLinesPerThread = 50;

TEST(Journal, LinesFromManyThreadsOfSeveralProcessesAllArriveWhole)
{
    const TestSupport::TempFile journal(L"journal");
    ::SetEnvironmentVariableW(kVariable, journal.Path().c_str());
    std::vector<TestSupport::ProcessResult> results(kProcesses);
    {
        std::vector<TestSupport::TestThread> children;
        for (int process = 0; process < kProcesses; ++process)
            children.emplace_back([process, &results] {
                results[process] =
                    TestSupport::RunChildScenario(TestSupport::SiblingPath(L"journal_child.exe"), L"append",
                                                  {kVariable, L"p" + std::to_wstring(process),
                                                   std::to_wstring(kThreads), std::to_wstring(kLinesPerThread)});
            });
    }
    for (const TestSupport::ProcessResult& result : results)
        EXPECT_EQ(0u, result.exitCode) << result.output;
    ::SetEnvironmentVariableW(kVariable, nullptr);

    std::map<std::string, int> seen;
    for (const std::string& line : journal.ReadLines())
        ++seen[line];
    std::vector<std::string> missing;
    for (int process = 0; process < kProcesses; ++process)
        for (int thread = 0; thread < kThreads; ++thread)
            for (int line = 0; line < kLinesPerThread; ++line) {
                const std::string expected =
                    "p" + std::to_string(process) + " " + std::to_string(thread) + " " + std::to_string(line);
                const auto found = seen.find(expected);
                if (found == seen.end())
                    missing.push_back(expected);
                else if (--found->second == 0)
                    seen.erase(found);
            }
    EXPECT_THAT(missing, testing::IsEmpty());
    EXPECT_THAT(seen, testing::IsEmpty()) << "lines written twice or torn";
}

}  // namespace
