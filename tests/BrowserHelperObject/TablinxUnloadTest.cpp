// What tablinx.dll leaves behind in a host that loads it and lets it go again, or whose
// load it refuses: the process's unhandled-exception filter, and the slots, threads,
// handles and memory of many loads. Each case runs in a fresh module host.
#include "TablinxMachineState.h"

#include "support/checks/NamedRow.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/ProcessResources.h"
#include "support/registry_and_files/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace TablinxTests;
using testing::ElementsAre;

struct UnloadCase : TestSupport::NamedRow {
    bool topLevelHandler;
    bool refused;
    const char* filterAfterLoad;
};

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
    const auto result =
        TestSupport::RunChildScenario(TestSupport::SiblingPath(L"module_host.exe"), L"filter", {TablinxPath()});
    EXPECT_THAT(TestSupport::SplitLines(result.output), ElementsAre(std::string("after load: ") + row.filterAfterLoad,
                                                                    "after unload: host", "host filter ran"))
        << result.output;
    EXPECT_EQ(0u, result.exitCode);
}

INSTANTIATE_TEST_SUITE_P(TablinxModule, TablinxUnload, testing::ValuesIn(kUnloads), TestSupport::RowName());

// A browser, or the shell, tries the add-on in every new frame or window for days: each
// load must leave the host as a DLL with nothing in it leaves it. The loads run in copies
// of the module host under a browser's name, which the load policy accepts, and under the
// shell's, which it refuses.
struct SoakCase {
    const char* name;
    const wchar_t* hostName;
    const wchar_t* module;
    bool loads;
};

constexpr wchar_t kBareModule[] = L"bare_module.dll";

const SoakCase kSoaks[] = {
    {"bare DLL in a browser", L"iexplore.exe", kBareModule, true},
    {"add-on accepted by a browser", L"iexplore.exe", L"tablinx.dll", true},
    {"add-on refused by the shell", L"explorer.exe", L"tablinx.dll", false},
    {"module using the runtime's per-module state", L"iexplore.exe", L"runtime_state_module.dll", true},
};

constexpr int kSoakLoads = 300;

struct SoakResult {
    TestSupport::ProcessResources before;
    TestSupport::ProcessResources after;
    int loaded;
    int refused;
};

std::int64_t CommittedGrowth(const SoakResult& soak)
{
    return TestSupport::CommittedGrowth(soak.before, soak.after);
}

std::optional<SoakResult> Soak(const SoakCase& row, const TestSupport::ScratchFolder& folder)
{
    folder.CopyIn(TestSupport::SiblingPath(L"module_host.exe"), row.hostName);
    const std::wstring module = TestSupport::SiblingPath(row.module);
    const auto result =
        TestSupport::RunChildScenario(folder.File(row.hostName), L"soak", {module, std::to_wstring(kSoakLoads)});
    const std::vector<std::string> lines = TestSupport::SplitLines(result.output);
    const std::optional<TestSupport::ProcessResources> before = TestSupport::FindProcessResources(lines, "before ");
    const std::optional<TestSupport::ProcessResources> after = TestSupport::FindProcessResources(lines, "after ");
    SoakResult soak = {};
    if (!before || !after || lines.size() != 3 ||
        std::sscanf(lines[2].c_str(), "loaded %d refused %d", &soak.loaded, &soak.refused) != 2) {
        ADD_FAILURE() << row.name << ": " << result.output;
        return std::nullopt;
    }
    soak.before = *before;
    soak.after = *after;
    return soak;
}

TEST(TablinxSoak, LoadsLeaveTheHostAsLoadsOfABareDllLeaveIt)
{
    const TablinxOptions noOptions;  // the load policy decides by the host's name alone
    const TestSupport::ScratchFolder folder(L"TablinxSoak");
    std::optional<SoakResult> bare;
    for (const SoakCase& row : kSoaks) {
        SCOPED_TRACE(row.name);
        const std::optional<SoakResult> soak = Soak(row, folder);
        if (!soak)
            continue;
        const TestSupport::ProcessResources& before = soak->before;
        const TestSupport::ProcessResources& after = soak->after;
        EXPECT_EQ(row.loads ? kSoakLoads : 0, soak->loaded);
        EXPECT_EQ(before.freeTlsSlots, after.freeTlsSlots);
        EXPECT_EQ(before.freeFlsSlots, after.freeFlsSlots);
        EXPECT_EQ(before.threads, after.threads);
        EXPECT_EQ(before.handles, after.handles);
        if (row.module == kBareModule) {
            bare = soak;
            continue;
        }
        ASSERT_TRUE(bare) << "the bare DLL's loads come first";
        // Wine's loader keeps a little of every load; a module may keep no more than 64 KiB
        // beyond what the bare DLL's loads kept, however many loads there were.
        EXPECT_LE(CommittedGrowth(*soak), CommittedGrowth(*bare) + 64 * 1024)
            << "before " << FormatProcessResources(before) << ", after " << FormatProcessResources(after)
            << "; the bare DLL's: " << FormatProcessResources(bare->before) << ", "
            << FormatProcessResources(bare->after);
    }
}

}  // namespace
