#include "GuardedCallBench.h"

#include "errors/RunProtected.h"
#include "harness/BenchHarness.h"

#include <functional>

namespace Bench {

namespace {

volatile int s_calls;

void EmptyAction()
{
    s_calls = s_calls + 1;
}

}  // namespace

void RunGuardedCallBench()
{
    const std::function<void()> action = EmptyAction;
    // The direct call goes through the same std::function, so only the guard differs.
    const std::function<void()>* volatile direct = &action;
    const Comparison comparison = CompareInterleaved([&] { Util::RunProtected(action, nullptr, L"Benchmark"); },
                                                     [&] { (*direct)(); }, 31, 20000);
    PrintComparison("run-protected", std::string("RunProtected/") + ArchitectureName(), comparison, "us", 1e6);
}

}  // namespace Bench
