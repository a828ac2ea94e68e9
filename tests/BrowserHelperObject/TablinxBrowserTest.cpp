// tablinx.dll in the browser host (standins/hosts/browser_host), which does with registered
// Browser Helper Objects what the browser does: the load policy as copies of the host
// under the names it knows meet it, and frames on several threads attaching to and
// detaching from the reference engine through the add-on.
#include "TablinxMachineState.h"

#include "base/TextConversion.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/Journal.h"
#include "support/processes/ProcessResources.h"
#include "support/product_state/EngineJournalFormat.h"
#include "support/product_state/ReferenceEngine.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/registry_and_files/TestName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace TablinxTests;
using testing::Contains;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

const std::string kHelper = "helper {F1F69322-008F-4895-B2BF-AD194219825A}";

// Starts and ends without the add-on's registration; registers it with regsvr32 for the
// test. Each test's host copy runs in a scratch folder of its own.
class TablinxInTheBrowser : public testing::Test {
protected:
    TablinxInTheBrowser() : m_hostFolder(TestSupport::CurrentTestFileName(L"browser")) {}

    void SetUp() override
    {
        RemoveRegistration();
        ASSERT_EQ(0u, TestSupport::RunRegsvr32(TablinxPath(), false));
    }
    void TearDown() override { RemoveRegistration(); }

    // Runs a copy of the browser host named `hostName` with these arguments and returns
    // its lines. The engine's journal, in Journal(), holds the calls of this run only.
    std::vector<std::string> RunHost(const std::wstring& hostName, const std::wstring& arguments)
    {
        m_journal = std::make_unique<TestSupport::EngineJournal>(TestSupport::CurrentTestFileName(L"browser"));
        m_hostFolder.CopyIn(TestSupport::SiblingPath(L"browser_host.exe"), hostName);
        const std::wstring host = m_hostFolder.File(hostName);
        // Run in its own folder: from the test program's folder, which holds an engine of its
        // own, the engine would be found by name.
        const TestSupport::ProcessResult result =
            TestSupport::RunProcess(L"\"" + host + L"\" " + arguments, host, m_hostFolder.Path());
        EXPECT_EQ(0u, result.exitCode) << result.output;
        return TestSupport::SplitLines(result.output);
    }

    std::vector<std::string> Journal() const { return m_journal->Lines(); }

    TestSupport::ScratchFolder m_hostFolder;
    std::unique_ptr<TestSupport::EngineJournal> m_journal;
};

struct PolicyCase : TestSupport::NamedRow {
    bool noLoad;
    bool allowExplorer;
    const wchar_t* hostName;
    bool loads;
};

const PolicyCase kPolicy[] = {
    {"DefaultRefusesExplorer", false, false, L"explorer.exe", false},
    {"DefaultRefusesExplorerInAnyCase", false, false, L"ExPlOrEr.EXE", false},
    {"DefaultLoadsInTheBrowser", false, false, L"iexplore.exe", true},
    {"DefaultLoadsInANameThatOnlyBeginsLikeExplorer", false, false, L"explorer.exe.exe", true},
    {"AllowExplorerLoadsInExplorer", false, true, L"EXPLORER.EXE", true},
    {"AllowExplorerLoadsInTheBrowser", false, true, L"iexplore.exe", true},
    {"NoLoadLoadsInRegsvr32", true, false, L"regsvr32.exe", true},
    {"NoLoadLoadsInVantrel", true, false, L"Vantrel.exe", true},
    {"NoLoadLoadsInVantrelPro", true, false, L"VANTRELPRO.EXE", true},
    {"NoLoadRefusesTheBrowser", true, false, L"iexplore.exe", false},
    {"NoLoadRefusesExplorer", true, false, L"explorer.exe", false},
    {"BothRefuseExplorer", true, true, L"explorer.exe", false},
    {"BothRefuseTheBrowser", true, true, L"iexplore.exe", false},
    {"BothLoadInRegsvr32", true, true, L"REGSVR32.exe", true},
};

class TablinxLoadPolicy : public TablinxInTheBrowser, public testing::WithParamInterface<PolicyCase> {};

// Whether a journal line is an InitVantrel attach (true) or detach (false).
auto IsCall(bool attach)
{
    return [attach](const std::string& line) {
        const auto call = EngineJournalFormat::ParseInitVantrelLine(line);
        return call && call->attach == attach;
    };
}

// The engine lies beside the host, so a loaded add-on attaches without the engine's
// class registration. A refused start-up fails the module's load, and with it the
// creation of the object in the frame (Wine's COM reports that as E_ACCESSDENIED).
TEST_P(TablinxLoadPolicy, BrowserHostCopyAttachesOrCannotCreateTheHelper)
{
    const PolicyCase& row = GetParam();
    TablinxOptions options;
    if (row.noLoad)
        options.Set(L"NoLoadBHO", 1);
    if (row.allowExplorer)
        options.Set(L"AllowExplorerBHO", 1);
    m_hostFolder.CopyIn(TestSupport::ReferenceEnginePath(L"current"), TestSupport::ReferenceEngineFileName());

    const std::vector<std::string> lines = RunHost(row.hostName, L"--threads 1 --frames 1");
    const std::vector<std::string> journal = Journal();
    if (row.loads) {
        EXPECT_THAT(lines, Contains("frame 1.1 " + kHelper + " SetSite(browser) 0x00000000"));
        EXPECT_THAT(lines, Contains("frame 1.1 " + kHelper + " SetSite(NULL) 0x00000000, released"));
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), IsCall(true))) << testing::PrintToString(journal);
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), IsCall(false))) << testing::PrintToString(journal);
    } else {
        EXPECT_THAT(lines, Contains(StartsWith("frame 1.1 " + kHelper + " not created 0x8")));
        EXPECT_THAT(lines, Not(Contains(StartsWith("frame 1.1 " + kHelper + " SetSite"))));
        EXPECT_THAT(journal, IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(TablinxModule, TablinxLoadPolicy, testing::ValuesIn(kPolicy), TestSupport::RowName());

// A host started through the 8.3 form of a path whose long form has 260 units or more
// (a deep install folder, reached by its short name) is still known by its file name: the
// policy needs only that, which one look into the host's folder gives, not the long form
// of the whole path, which no buffer of 260 units holds.
struct ShortPathCase : TestSupport::NamedRow {
    const wchar_t* hostName;
    bool loads;
};

const ShortPathCase kShortPathHosts[] = {
    {"LoadsInTheBrowser", L"iexplore.exe", true},
    {"RefusesExplorer", L"explorer.exe", false},
};

class TablinxInAHostReachedByItsShortPath : public TablinxInTheBrowser,
                                            public testing::WithParamInterface<ShortPathCase> {};

TEST_P(TablinxInAHostReachedByItsShortPath, AppliesThePolicyToTheHostsFileName)
{
    const std::wstring folder = L"\\\\?\\" + m_hostFolder.CreateFolderBeyondMaxPath();
    const std::wstring host = folder + L"\\" + GetParam().hostName;
    ASSERT_TRUE(::CopyFileW(TestSupport::SiblingPath(L"browser_host.exe").c_str(), host.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(TestSupport::ReferenceEnginePath(L"current").c_str(),
                            (folder + L"\\" + TestSupport::ReferenceEngineFileName()).c_str(), FALSE));
    wchar_t shortForm[MAX_PATH] = {};
    const DWORD shortLength = ::GetShortPathNameW(host.c_str(), shortForm, MAX_PATH);
    ASSERT_GT(shortLength, 4u);
    ASSERT_LT(shortLength, static_cast<DWORD>(MAX_PATH));
    const std::wstring shortHost = shortForm + 4;  // without "\\?\"
    ASSERT_GE(host.size() - 4, static_cast<std::size_t>(MAX_PATH));
    const std::wstring shortFolder = shortHost.substr(0, shortHost.rfind(L'\\'));

    m_journal = std::make_unique<TestSupport::EngineJournal>(TestSupport::CurrentTestFileName(L"browser"));
    // Wine's CreateProcess does not find the program by the plain short path when its long
    // form is that long (error 3); with the "\\?\" prefix it starts it, from the short path.
    const TestSupport::ProcessResult result = TestSupport::RunProcess(
        L"\"" + shortHost + L"\" --threads 1 --frames 1", L"\\\\?\\" + shortHost, shortFolder);
    EXPECT_EQ(0u, result.exitCode) << result.output;
    const std::vector<std::string> lines = TestSupport::SplitLines(result.output);
    const std::vector<std::string> journal = Journal();
    if (GetParam().loads) {
        EXPECT_THAT(lines, Contains("frame 1.1 " + kHelper + " SetSite(browser) 0x00000000")) << result.output;
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), IsCall(true))) << testing::PrintToString(journal);
    } else {
        EXPECT_THAT(lines, Contains(StartsWith("frame 1.1 " + kHelper + " not created 0x8"))) << result.output;
        EXPECT_THAT(journal, IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(TablinxModule, TablinxInAHostReachedByItsShortPath, testing::ValuesIn(kShortPathHosts),
                         TestSupport::RowName());

// One frame as the host reported it.
struct Frame {
    std::string thread;
    std::string browser;
};

// The frames of "frame <name> open on thread <id> browser=<address>" lines, by name.
std::map<std::string, Frame> OpenedFrames(const std::vector<std::string>& lines)
{
    static const std::regex opened(R"(frame (\S+) open on thread (\d+) browser=(0x[0-9a-f]+))");
    std::map<std::string, Frame> frames;
    std::smatch match;
    for (const std::string& line : lines) {
        if (std::regex_match(line, match, opened))
            frames[match[1]] = {match[2], match[3]};
    }
    return frames;
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// As installed: the engine is found through its class registration, not beside the host.
TEST_F(TablinxInTheBrowser, FramesOnSeveralThreadsAttachAndDetachThroughTheEngine)
{
    TestSupport::EngineRegistration engine;
    const std::wstring enginePath = TestSupport::ReferenceEnginePath(L"current");
    ASSERT_EQ(0u, engine.Register(enginePath));

    const std::vector<std::string> lines = RunHost(L"iexplore.exe", L"--threads 3 --frames 2");
    SCOPED_TRACE("host output: " + testing::PrintToString(lines));
    const std::map<std::string, Frame> frames = OpenedFrames(lines);
    std::set<std::string> names;
    for (const auto& entry : frames)
        names.insert(entry.first);
    ASSERT_EQ((std::set<std::string>{"1.1", "1.2", "2.1", "2.2", "3.1", "3.2"}), names)
        << testing::PrintToString(lines);

    // Frames of one host thread share it; the three threads differ.
    std::set<std::string> threads;
    std::set<std::string> browsers;
    for (const auto& [name, frame] : frames) {
        EXPECT_EQ(frames.at(name.substr(0, 1) + ".1").thread, frame.thread) << name;
        threads.insert(frame.thread);
        browsers.insert(frame.browser);
    }
    EXPECT_EQ(3u, threads.size());
    EXPECT_EQ(6u, browsers.size());

    // Every frame attached before the first one closed, and closed without error.
    const std::size_t allOpen = IndexOf(lines, "all frames open; closing them");
    ASSERT_LT(allOpen, lines.size());
    for (const auto& [name, frame] : frames) {
        EXPECT_LT(IndexOf(lines, "frame " + name + " " + kHelper + " SetSite(browser) 0x00000000"), allOpen) << name;
        const std::size_t detached =
            IndexOf(lines, "frame " + name + " " + kHelper + " SetSite(NULL) 0x00000000, released");
        const std::size_t closed = IndexOf(lines, "frame " + name + " closed");
        EXPECT_GT(detached, allOpen) << name;
        EXPECT_LT(closed, lines.size()) << name;
        EXPECT_LT(detached, closed) << name;
    }
    EXPECT_EQ(kHelper + " module " + Util::WideToUtf8(TablinxPath()) + " DllCanUnloadNow 0x00000000", lines.back());

    // The engine came from its registration and saw each browser attach with a cookie of
    // its own, then detach with that cookie.
    const std::vector<std::string> journal = Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(EngineJournalFormat::LoadLine(enginePath), journal.front());
    std::map<std::string, long> cookieOfBrowser;
    std::set<long> cookies;
    std::vector<std::string> order;
    for (const std::string& line : journal) {
        const auto call = EngineJournalFormat::ParseInitVantrelLine(line);
        if (!call)
            continue;
        order.push_back(call->attach ? "attach" : "detach");
        const std::string browser = TestSupport::HexText(call->browser);
        EXPECT_EQ(1u, browsers.count(browser)) << line;
        if (call->attach) {
            EXPECT_EQ(0, call->cookieBefore) << line;
            EXPECT_TRUE(cookieOfBrowser.emplace(browser, call->cookieAfter).second) << "attached twice: " << line;
            cookies.insert(call->cookieAfter);
        } else {
            ASSERT_EQ(1u, cookieOfBrowser.count(browser)) << "detached before attaching: " << line;
            EXPECT_EQ(cookieOfBrowser[browser], call->cookieBefore) << line;
            EXPECT_EQ(cookieOfBrowser[browser], call->cookieAfter) << line;
        }
    }
    EXPECT_EQ((std::vector<std::string>{"attach", "attach", "attach", "attach", "attach", "attach", "detach",
                                        "detach", "detach", "detach", "detach", "detach"}),
              order);
    EXPECT_EQ((std::set<long>{1, 2, 3, 4, 5, 6}), cookies);
}

}  // namespace

namespace {

// What `cookies` lacks or has beyond 1, 2, ... n exactly once each; empty when nothing.
std::string DifferenceFromOneToN(const std::multiset<long>& cookies, long n)
{
    std::string difference;
    for (long cookie = 1; cookie <= n; ++cookie) {
        if (cookies.count(cookie) != 1)
            difference += " " + std::to_string(cookie) + " x" + std::to_string(cookies.count(cookie));
    }
    for (long cookie : cookies) {
        if (cookie < 1 || cookie > n)
            difference += " unexpected " + std::to_string(cookie);
    }
    return difference;
}

// Frames under load: 8 threads, all starting together, each opening and closing 200
// frames one after another, so that the class factory is first asked for on several
// threads at once and the module's lock count goes up and down on all of them.
TEST_F(TablinxInTheBrowser, EightThreadsOpeningAndClosingFramesLeaveTheModuleUnloadable)
{
    constexpr int kThreads = 8;
    constexpr int kFramesPerThread = 200;
    m_hostFolder.CopyIn(TestSupport::ReferenceEnginePath(L"current"), TestSupport::ReferenceEngineFileName());

    const std::vector<std::string> lines =
        RunHost(L"iexplore.exe", L"--threads " + std::to_wstring(kThreads) + L" --frames " +
                                     std::to_wstring(kFramesPerThread) + L" --one-at-a-time");
    ASSERT_FALSE(lines.empty());
    const std::set<std::string> printed(lines.begin(), lines.end());
    int framesMissing = 0;
    for (int thread = 1; thread <= kThreads; ++thread) {
        for (int frame = 1; frame <= kFramesPerThread; ++frame) {
            const std::string name = "frame " + std::to_string(thread) + "." + std::to_string(frame) + " ";
            const bool complete = printed.count(name + kHelper + " SetSite(browser) 0x00000000") == 1 &&
                                  printed.count(name + kHelper + " SetSite(NULL) 0x00000000, released") == 1 &&
                                  printed.count(name + "closed") == 1;
            if (!complete && ++framesMissing <= 3)
                ADD_FAILURE() << name << "did not attach and detach; host output ends with: " << lines.back();
        }
    }
    EXPECT_EQ(0, framesMissing);
    // No object, no extra factory reference and no server lock left: the lock count is 0.
    EXPECT_EQ(kHelper + " module " + Util::WideToUtf8(TablinxPath()) + " DllCanUnloadNow 0x00000000", lines.back());

    // Every attach got a cookie of its own, and each cookie was detached once.
    std::multiset<long> attached;
    std::multiset<long> detached;
    for (const std::string& line : Journal()) {
        const auto call = EngineJournalFormat::ParseInitVantrelLine(line);
        if (call)
            (call->attach ? attached : detached).insert(call->attach ? call->cookieAfter : call->cookieBefore);
    }
    EXPECT_EQ("", DifferenceFromOneToN(attached, kThreads * kFramesPerThread)) << "attach cookies";
    EXPECT_EQ("", DifferenceFromOneToN(detached, kThreads * kFramesPerThread)) << "detach cookies";
}

// Frames opened and closed in rounds, each on eight new threads, leave the host as the
// first round left it: the first round may set up what a process keeps once (the
// browser's own libraries, COM's tables); every later frame must leave nothing behind.
TEST_F(TablinxInTheBrowser, RoundsOfFramesLeaveTheHostAsTheFirstRoundLeftIt)
{
    constexpr int kRounds = 4;
    m_hostFolder.CopyIn(TestSupport::ReferenceEnginePath(L"current"), TestSupport::ReferenceEngineFileName());

    const std::vector<std::string> lines = RunHost(
        L"iexplore.exe", L"--threads 8 --frames 25 --one-at-a-time --resources --rounds " + std::to_wstring(kRounds));
    const std::optional<TestSupport::ProcessResources> first =
        TestSupport::FindProcessResources(lines, "resources after round 1: ");
    const std::optional<TestSupport::ProcessResources> last =
        TestSupport::FindProcessResources(lines, "resources after round " + std::to_string(kRounds) + ": ");
    ASSERT_TRUE(first && last) << (lines.empty() ? "no output" : lines.back());
    EXPECT_EQ(first->freeTlsSlots, last->freeTlsSlots);
    EXPECT_EQ(first->freeFlsSlots, last->freeFlsSlots);
    EXPECT_EQ(first->threads, last->threads);
    EXPECT_EQ(first->handles, last->handles);
    // 600 frames after the first round; Wine's browser objects keep a little of their own.
    EXPECT_LE(TestSupport::CommittedGrowth(*first, *last), 1024 * 1024)
        << TestSupport::FormatProcessResources(*first) << " -> " << TestSupport::FormatProcessResources(*last);
    EXPECT_EQ(kHelper + " module " + Util::WideToUtf8(TablinxPath()) + " DllCanUnloadNow 0x00000000", lines.back());
}

}  // namespace
