// A child of the journal tests: appends lines to a journal from several threads at once.
//   journal_child append <journal variable> <tag> <threads> <lines per thread>
//   -> lines "<tag> <thread> <line>" in the journal
#include "ChildScenario.h"
#include "Journal.h"
#include "TestThread.h"

#include "base/TextConversion.h"

#include <string>
#include <vector>

namespace {

void AppendFromThreads(const std::wstring& variable, const std::string& tag, int threads, int linesPerThread)
{
    std::vector<TestSupport::TestThread> writers;
    for (int thread = 0; thread < threads; ++thread)
        writers.emplace_back([=] {
            for (int line = 0; line < linesPerThread; ++line)
                TestSupport::AppendJournalLine(variable.c_str(),
                                               tag + " " + std::to_string(thread) + " " + std::to_string(line));
        });
    for (TestSupport::TestThread& writer : writers)
        writer.Join();
}

}  // namespace

int main()
{
    return TestSupport::RunScenarioFromCommandLine({
        {"append",
         [](const TestSupport::ScenarioArguments& arguments) {
             if (arguments.size() != 4)
                 return 1;
             AppendFromThreads(arguments[0], Util::WideToUtf8(arguments[1]), std::stoi(arguments[2]),
                               std::stoi(arguments[3]));
             return 0;
         }},
    });
}
