// The add-on's binding of the engine, one situation per child process (the binding is
// kept per process): the host program binding_host.exe is copied into a folder of its
// own, with or without an engine beside it, and the engine's class registration is set up
// first. The host's lines and the engine's journal show what happened.
#include "base/ErrorText.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/PlantedLibrary.h"
#include "support/product_state/EngineJournalFormat.h"
#include "support/product_state/ReferenceEngine.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/registry_and_files/TestName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::FailingEngine;
using TestSupport::ReferenceEngineFileName;
using TestSupport::ReferenceEnginePath;

// The failure texts as the host prints them, CR and LF escaped.

class EngineBindingTest : public testing::Test {
protected:
    EngineBindingTest() : m_hostFolder(TestSupport::CurrentTestFileName(L"bho"))
    {
        m_hostFolder.CopyIn(TestSupport::SiblingPath(L"binding_host.exe"), L"binding_host.exe");
    }

    void PutEngineBesideHost(const std::wstring& variant)
    {
        m_hostFolder.CopyIn(ReferenceEnginePath(variant), ReferenceEngineFileName());
    }

    std::wstring EngineBesideHost() const { return m_hostFolder.File(ReferenceEngineFileName()); }

    void RegisterEngine(const std::wstring& path) { ASSERT_EQ(0u, m_registration.Register(path)); }

    // Runs the host with these steps (journal switched on), in its own folder unless
    // another current folder is given, and returns its lines.
    std::vector<std::string> RunHost(const std::wstring& steps, const std::wstring& currentFolder = {})
    {
        m_journal = std::make_unique<TestSupport::EngineJournal>(TestSupport::CurrentTestFileName(L"bho"));
        const TestSupport::ProcessResult result =
            TestSupport::RunProcess(L"\"" + m_hostFolder.File(L"binding_host.exe") + L"\" " + steps, {},
                                    currentFolder.empty() ? m_hostFolder.Path() : currentFolder);
        EXPECT_EQ(0u, result.exitCode) << result.output;
        std::vector<std::string> lines = TestSupport::SplitLines(result.output);
        // The first line names the fake browser the host starts with.
        if (!lines.empty() && lines.front().rfind("site ", 0) == 0) {
            m_fakeBrowser = lines.front().substr(lines.front().rfind(' ') + 1);
            lines.erase(lines.begin());
        }
        return lines;
    }

    std::vector<std::string> Journal() const { return m_journal->Lines(); }

    // The host prints the browser as the journal does ("0x..."): the two spellings meet here.
    static std::string Attach(const std::string& browser, long cookieBefore, long cookieAfter)
    {
        return EngineJournalFormat::InitVantrelLine(
            {true, std::stoull(browser, nullptr, 16), cookieBefore, cookieAfter});
    }
    static std::string Detach(const std::string& browser, long cookieBefore, long cookieAfter)
    {
        return EngineJournalFormat::InitVantrelLine(
            {false, std::stoull(browser, nullptr, 16), cookieBefore, cookieAfter});
    }

    TestSupport::EngineRegistration m_registration;
    TestSupport::ScratchFolder m_hostFolder;
    // Made when the host runs, so that the calls of a registration before it are not in it.
    std::unique_ptr<TestSupport::EngineJournal> m_journal;
    std::string m_fakeBrowser;
};

TEST_F(EngineBindingTest, EngineNextToTheHostIsBoundByNameWithoutCom)
{
    PutEngineBesideHost(L"current");

    EXPECT_THAT(RunHost(L"setsite setsite-null release"),
                ElementsAre("setsite 0x00000000", "setsite-null 0x00000000", "release", "fake references 1"));
    EXPECT_THAT(Journal(), ElementsAre(EngineJournalFormat::LoadLine(EngineBesideHost()), Attach(m_fakeBrowser, 0, 1),
                                       Detach(m_fakeBrowser, 1, 1), EngineJournalFormat::UnloadLine()));
}

TEST_F(EngineBindingTest, RegisteredEngineOffTheSearchPathIsBoundThroughCom)
{
    RegisterEngine(ReferenceEnginePath(L"current"));

    EXPECT_THAT(RunHost(L"setsite release"), ElementsAre("setsite 0x00000000", "release", "fake references 1"));
    EXPECT_THAT(Journal(), ElementsAre(EngineJournalFormat::LoadLine(ReferenceEnginePath(L"current")),
                                       EngineJournalFormat::ClassObjectLine(), Attach(m_fakeBrowser, 0, 1),
                                       Detach(m_fakeBrowser, 1, 1), EngineJournalFormat::UnloadLine()));
}

TEST_F(EngineBindingTest, ClassServedByAModuleOfAnotherNameIsModuleFindFailed)
{
    RegisterEngine(ReferenceEnginePath(L"other_edition", L"vantrel.dll"));

    EXPECT_THAT(RunHost(L"setsite bind getsite"),
                ElementsAre("setsite 0x80004005", "bind runtime_error Module find failed", "getsite 0x00000000 same",
                            "fake references 1"));
    // Each attempt asked COM again; the engine was never called.
    EXPECT_THAT(Journal(),
                ElementsAre(EngineJournalFormat::LoadLine(ReferenceEnginePath(L"other_edition", L"vantrel.dll")),
                            EngineJournalFormat::ClassObjectLine(), EngineJournalFormat::ClassObjectLine(),
                            EngineJournalFormat::UnloadLine()));
}

TEST_F(EngineBindingTest, UnregisteredEngineIsModuleLoadFailedWithTheComError)
{
    ASSERT_EQ(L"", TestSupport::EngineRegistration::RegisteredPath());

    const std::string expected =
        TestSupport::EscapeLineBreaks(Util::FormatErrorText(L"Module load failed", REGDB_E_CLASSNOTREG));
    EXPECT_THAT(RunHost(L"setsite bind getsite"),
                ElementsAre("setsite 0x80004005", "bind HRESULTException 0x80040154 " + expected,
                            "getsite 0x00000000 same", "fake references 1"));
    EXPECT_THAT(Journal(), IsEmpty());
}

TEST_F(EngineBindingTest, EngineWithoutTheEntryPointIsProcLookupFailed)
{
    PutEngineBesideHost(L"without_entry_points");

    EXPECT_THAT(
        RunHost(L"setsite bind"),
        ElementsAre("setsite 0x80004005", "bind runtime_error Proc lookup failed dlN=4", "fake references 1"));
    EXPECT_THAT(Journal(),
                ElementsAre(EngineJournalFormat::LoadLine(EngineBesideHost()), EngineJournalFormat::UnloadLine()));
}

TEST_F(EngineBindingTest, FailedSetSiteIsRetriedOnceTheEngineIsRegistered)
{
    const std::wstring engine = ReferenceEnginePath(L"current");
    EXPECT_THAT(RunHost(L"setsite getsite register \"" + engine + L"\" setsite setsite-null"),
                ElementsAre("setsite 0x80004005", "getsite 0x00000000 same", "register 0", "setsite 0x00000000",
                            "setsite-null 0x00000000", "fake references 1"));
    // regsvr32's own run of the engine comes first, then the host's.
    EXPECT_THAT(Journal(),
                ElementsAre(EngineJournalFormat::LoadLine(engine), EngineJournalFormat::RegistrationLine(true, S_OK),
                            EngineJournalFormat::UnloadLine(), EngineJournalFormat::LoadLine(engine),
                            EngineJournalFormat::ClassObjectLine(), Attach(m_fakeBrowser, 0, 1),
                            Detach(m_fakeBrowser, 1, 1), EngineJournalFormat::UnloadLine()));
    EXPECT_EQ(engine, TestSupport::EngineRegistration::RegisteredPath());
}

TEST_F(EngineBindingTest, RealWebBrowserReachesTheEngine)
{
    PutEngineBesideHost(L"current");

    const std::vector<std::string> lines = RunHost(L"webbrowser setsite setsite-null");
    ASSERT_EQ(4u, lines.size()) << testing::PrintToString(lines);
    // "site <IUnknown*> browser <IWebBrowser2*>" of Wine's WebBrowser object.
    const std::string& site = lines[0];
    ASSERT_EQ(0u, site.find("site 0x")) << site;
    const std::string browser = site.substr(site.rfind(' ') + 1);
    ASSERT_NE("0x0", browser) << "the WebBrowser object must answer IWebBrowser2";
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end()),
                ElementsAre("setsite 0x00000000", "setsite-null 0x00000000", "fake references 1"));
    EXPECT_THAT(Journal(), ElementsAre(EngineJournalFormat::LoadLine(EngineBesideHost()), Attach(browser, 0, 1),
                                       Detach(browser, 1, 1), EngineJournalFormat::UnloadLine()));
}

// A browser's current folder is often the user's downloads folder: an engine planted
// there must never be loaded, while COM still finds the installed one.
TEST_F(EngineBindingTest, EnginePlantedInTheCurrentFolderIsNeverLoaded)
{
    const std::wstring engine = ReferenceEnginePath(L"current");
    RegisterEngine(engine);
    const TestSupport::PlantedLibrary planted(TestSupport::CurrentTestFileName(L"planted"));
    const TestSupport::ScratchFolder currentFolder(TestSupport::CurrentTestFileName(L"downloads"));
    planted.PlantAt(currentFolder.File(ReferenceEngineFileName()));

    EXPECT_THAT(RunHost(L"setsite release", currentFolder.Path()),
                ElementsAre("setsite 0x00000000", "release", "fake references 1"));
    EXPECT_THAT(planted.Loads(), IsEmpty());
    EXPECT_THAT(Journal(), ElementsAre(EngineJournalFormat::LoadLine(engine), EngineJournalFormat::ClassObjectLine(),
                                       Attach(m_fakeBrowser, 0, 1), Detach(m_fakeBrowser, 1, 1),
                                       EngineJournalFormat::UnloadLine()));
}

// The product's engine is built by another compiler, whose C++ exceptions GCC's catch
// blocks never see: each engine call still ends in E_FAIL, and the final release still
// gives the browser back.
TEST_F(EngineBindingTest, ForeignCxxExceptionOfTheEngineIsEFailAndTheHostRunsOn)
{
    PutEngineBesideHost(L"current");
    const FailingEngine failing(FailingEngine::kForeign);

    EXPECT_THAT(RunHost(L"setsite getsite setsite-null release"),
                ElementsAre("setsite 0x80004005", "getsite 0x00000000 same", "setsite-null 0x80004005", "release",
                            "fake references 1"));
    // Browser and cookie were kept after each failure, so the final release detached again.
    EXPECT_THAT(Journal(), ElementsAre(EngineJournalFormat::LoadLine(EngineBesideHost()), Attach(m_fakeBrowser, 0, 1),
                                       Detach(m_fakeBrowser, 1, 1), Detach(m_fakeBrowser, 1, 1),
                                       EngineJournalFormat::UnloadLine()));
}

TEST_F(EngineBindingTest, HardwareFaultInTheEngineReachesTheTopLevelFilter)
{
    PutEngineBesideHost(L"current");
    const FailingEngine failing(FailingEngine::kFault);

    EXPECT_THAT(RunHost(L"filter setsite setsite-null"), ElementsAre("top-level filter 0xc0000005"));
}

}  // namespace
