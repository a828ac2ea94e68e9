// What tablinx.dll leaves behind in a host that loads it and lets it go again, or whose
// load it refuses: the process's unhandled-exception filter and its TLS slots. Each case
// runs in a fresh module host.
#include "TablinxMachineState.h"

#include "support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

using namespace TablinxTests;
using testing::ElementsAre;

struct UnloadCase {
    const char* name;
    bool topLevelHandler;
    bool refused;
    const char* filterAfterLoad;
};

void PrintTo(const UnloadCase& row, std::ostream* os) { *os << row.name; }

const UnloadCase kUnloads[] = {
    {"FilterOptionInstallsTheModulesFilterUntilUnload", true, false, "tablinx.dll"},
    {"FilterOptionAndARefusedLoad", true, true, "host"},
    {"NoFilterWithoutTheOption", false, false, "host"},
};

class TablinxUnload : public testing::TestWithParam<UnloadCase> {
protected:
    void SetUp() override
    {
        const UnloadCase& row = GetParam();
        m_options.Set(L"TopLevelExceptionHandler", row.topLevelHandler ? 1 : 0);
        // The module host is none of the add-on's own programs.
        m_options.Set(L"NoLoadBHO", row.refused ? 1 : 0);
    }

    TablinxOptions m_options;
};

// A fault after the module has gone reaches the host's own filter; a filter left behind
// would point into unmapped code and the process would end without any filter running.
TEST_P(TablinxUnload, AFaultAfterTheModuleReachesTheHostsFilter)
{
    const UnloadCase& row = GetParam();
    const auto result = TestSupport::RunChildScenario(TestSupport::SiblingPath(L"module_host.exe"), L"filter",
                                                      {TablinxPath()});
    EXPECT_THAT(TestSupport::SplitLines(result.output),
                ElementsAre(std::string("after load: ") + row.filterAfterLoad, "after unload: host", "host filter ran"))
        << result.output;
    EXPECT_EQ(0u, result.exitCode);
}

// The TLS slots five loads of `module` in a fresh module host leave taken.
long SlotsLeftByFiveLoads(const std::wstring& module)
{
    const auto result =
        TestSupport::RunChildScenario(TestSupport::SiblingPath(L"module_host.exe"), L"tls", {module, L"5"});
    unsigned long before = 0;
    unsigned long after = 0;
    if (std::sscanf(result.output.c_str(), "first free slot before=%lu after=%lu", &before, &after) != 2) {
        ADD_FAILURE() << result.output;
        return -1;
    }
    return static_cast<long>(after) - static_cast<long>(before);
}

// One browser frame loads the module once: a slot lost per load would run out. The
// toolchain's thread library may take a slot of its own in a module it is linked into and
// never give it back; a module without the add-on's code shows what that costs at most.
TEST_P(TablinxUnload, LoadsLeaveNoTlsSlotBeyondTheRuntimesOwn)
{
    const long runtimeAlone = SlotsLeftByFiveLoads(TestSupport::SiblingPath(L"runtime_baseline_module.dll"));
    ASSERT_GE(runtimeAlone, 0);
    const long addOn = SlotsLeftByFiveLoads(TablinxPath());
    ASSERT_GE(addOn, 0);
    EXPECT_LE(addOn, runtimeAlone);
}

INSTANTIATE_TEST_SUITE_P(TablinxModule, TablinxUnload, testing::ValuesIn(kUnloads),
                         [](const testing::TestParamInfo<UnloadCase>& info) { return info.param.name; });

}  // namespace
