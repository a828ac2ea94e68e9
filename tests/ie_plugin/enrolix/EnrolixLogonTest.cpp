// enrolix.exe run as a user's logon runs it: the registry holds the machine's and the
// user's plug-in versions, the reference engine is registered with regsvr32 from its own
// build folder (known to the program only through its COM registration), and every
// message box and error dialog the program shows is read and answered with OK.
#include "DelayLoadFailureHook.h"

#include "base/ErrorText.h"
#include "base/TextConversion.h"
#include "identity/ProductIdentity.h"
#include "identity/WindowsDescription.h"
#include "platform/FileTimes.h"
#include "reporting/PendingReportStore.h"
#include "reporting/ReportId.h"
#include "support/checks/NamedRow.h"
#include "support/gui/MessageBoxAnswers.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/ModuleLoadRecorder.h"
#include "support/product_state/EngineJournalFormat.h"
#include "support/product_state/ExceptionDlgOptions.h"
#include "support/product_state/PlugInOption.h"
#include "support/product_state/ReferenceEngine.h"
#include "support/product_state/RegistrationVersionsState.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/registry_and_files/ScratchLocalAppData.h"
#include "support/registry_and_files/TestName.h"
#include "support/wine/Wine.h"
#include "support/wine/WineVersionForProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using TestSupport::AnsweredRun;
using TestSupport::SeenMessageBox;
using testing::Contains;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// The report of `message` as the framework's guard words it for the program's start-up:
// the guarded step and the program's file version below the message.
std::wstring ReportedText(const std::wstring& message)
{
    return message + L"\r\n\r\nAppCore::SafeInitInstance\r\nVersion: " + VtUI::GetVersionText() + L".0";
}

// Owns the two versions and the engine's registration; the engine's journal holds the
// runs of the program only, not the registration.
class EnrolixAtLogon : public testing::Test {
protected:
    void RegisterEngine(const wchar_t* variant, const std::wstring& fileName = TestSupport::ReferenceEngineFileName())
    {
        m_enginePath = TestSupport::ReferenceEnginePath(variant, fileName);
        ASSERT_EQ(0u, m_registration.Register(m_enginePath)) << TestSupport::EscapeLineBreaks(m_enginePath);
    }

    // Runs enrolix.exe, or a copy of it, to its end as the user's logon would: without
    // arguments, answering its message boxes. The journal collects all runs of one test.
    AnsweredRun RunEnrolix(const std::wstring& program = TestSupport::SiblingPath(L"enrolix.exe"))
    {
        if (!m_journal)
            m_journal.emplace(TestSupport::CurrentTestFileName(L"enrolix"));
        return TestSupport::RunAnsweringMessageBoxes(L"\"" + program + L"\"", program);
    }

    std::vector<std::string> Journal() const { return m_journal ? m_journal->Lines() : std::vector<std::string>{}; }

    // The run showed one error dialog, the guard's report of `message` as an error of
    // `kind`, answered with OK; the program then ended with 0.
    static void ExpectOneReport(const AnsweredRun& run, const std::wstring& kind, const std::wstring& message)
    {
        EXPECT_EQ(0u, run.exitCode);
        ASSERT_EQ(1u, run.boxes.size()) << testing::PrintToString(run.boxes);
        const SeenMessageBox& dialog = run.boxes[0];
        EXPECT_EQ(L"Vantrel Professional", dialog.caption);
        EXPECT_THAT(dialog.edits,
                    testing::ElementsAre(L"", ReportedText(message) + L"\r\n\r\nException type: " + kind));
        EXPECT_THAT(dialog.buttons, testing::ElementsAre(L"OK", StartsWith(L"&Tell"), StartsWith(L"&Let"), L"&Exit"));
    }

    // The journal of one run that loaded the registered engine and called it once, on the
    // program's main thread in its single-threaded apartment.
    std::vector<std::string> CalledOnceJournal() const
    {
        return {EngineJournalFormat::LoadLine(m_enginePath), EngineJournalFormat::ClassObjectLine(),
                EngineJournalFormat::InitVantrel2Line("mainsta"), EngineJournalFormat::UnloadLine()};
    }

    const TestSupport::RegistrationVersionsState m_versions;
    // Dumps are not the point here, and writing one takes seconds under emulation. After
    // the versions, which remove the keys made for the test once they are empty again.
    const TestSupport::PlugInOption m_noDump{L"WriteMiniDumpOnError", 0};
    const TestSupport::ExceptionDlgOptions m_exceptionDlgOptions;
    TestSupport::EngineRegistration m_registration;
    std::wstring m_enginePath;

private:
    std::optional<TestSupport::EngineJournal> m_journal;
};

// How one of the two versions is stored.
enum class Stored {
    NoKey,    // machine-wide only: not even the key
    NoValue,  // the key without "IERegVersion"
    Text,
    Number,  // REG_DWORD, a value of the wrong type
};

struct GateCase : TestSupport::NamedRow {
    Stored machine;
    const wchar_t* machineText;
    Stored user;
    const wchar_t* userText;
    bool callsEngine;
};

const GateCase kGate[] = {
    {"NoMachineKeyLoadsNoEngine", Stored::NoKey, nullptr, Stored::Text, L"11.0.24", false},
    {"MachineKeyWithoutTheValueLoadsNoEngine", Stored::NoValue, nullptr, Stored::Text, L"11.0.24", false},
    {"MachineValueOfAnotherTypeLoadsNoEngine", Stored::Number, nullptr, Stored::Text, L"11.0.24", false},
    {"EqualVersionsLoadNoEngine", Stored::Text, L"11.0.25", Stored::Text, L"11.0.25", false},
    // The machine's empty text equals the user's default.
    {"EmptyMachineVersionAndNoUserVersionLoadNoEngine", Stored::Text, L"", Stored::NoValue, nullptr, false},
    // The engine lives in a folder of its own, known to the program only through its COM
    // registration: this row shows it found there and called once.
    {"OlderUserVersionCallsTheRegisteredEngineOnce", Stored::Text, L"11.0.25", Stored::Text, L"11.0.24", true},
    {"VersionsDifferingOnlyInLetterCaseCallTheEngine", Stored::Text, L"11.0.25-RC", Stored::Text, L"11.0.25-rc",
     true},
    {"EmptyUserVersionCallsTheEngine", Stored::Text, L"11.0.25", Stored::Text, L"", true},
    {"NoUserVersionCallsTheEngine", Stored::Text, L"11.0.25", Stored::NoValue, nullptr, true},
    {"UserValueOfAnotherTypeCountsAsEmptyAndCallsTheEngine", Stored::Text, L"11.0.25", Stored::Number, nullptr, true},
};

class EnrolixVersionGate : public EnrolixAtLogon, public testing::WithParamInterface<GateCase> {
protected:
    void Store(const GateCase& row) const
    {
        const DWORD number = 11;
        switch (row.machine) {
        case Stored::NoKey: break;
        case Stored::NoValue: m_versions.MachineKey().WriteString(L"InstallPath", L"C:\\Vantrel"); break;
        case Stored::Text: m_versions.SetMachineVersion(row.machineText); break;
        case Stored::Number: m_versions.MachineKey().WriteDWORD(L"IERegVersion", number); break;
        }
        switch (row.user) {
        case Stored::NoKey:
        case Stored::NoValue: break;
        case Stored::Text: m_versions.SetUserVersion(row.userText); break;
        case Stored::Number: m_versions.SetUserValue(REG_DWORD, &number, sizeof number); break;
        }
    }
};

// A run that does not call the engine does not even load it: COM is never asked.
TEST_P(EnrolixVersionGate, CallsTheEngineOnlyWhenTheVersionsDiffer)
{
    const GateCase& row = GetParam();
    RegisterEngine(L"current");
    Store(row);

    const AnsweredRun run = RunEnrolix();

    EXPECT_EQ(0u, run.exitCode);
    EXPECT_THAT(run.boxes, IsEmpty());
    if (row.callsEngine)
        EXPECT_EQ(CalledOnceJournal(), Journal());
    else
        EXPECT_THAT(Journal(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Enrolix, EnrolixVersionGate, testing::ValuesIn(kGate), TestSupport::RowName());

// Most logons find the versions equal. The DLLs of windows, COM and the internet cost more
// to start than the rest of such a run, so it loads none of them; a run that calls the
// engine loads COM's when it needs it.
TEST_F(EnrolixAtLogon, LoadsTheDllsOfWindowsComAndTheInternetOnlyWhenItNeedsThem)
{
    RegisterEngine(L"current");
    m_versions.SetMachineVersion(L"11.0.25");
    const std::wstring program = TestSupport::SiblingPath(L"enrolix.exe");
    const std::vector<std::wstring> kOnFirstUse = {L"user32.dll", L"gdi32.dll",   L"uxtheme.dll", L"msimg32.dll",
                                                   L"ole32.dll",  L"shell32.dll", L"wininet.dll"};

    m_versions.SetUserVersion(L"11.0.25");
    const TestSupport::RunWithModuleLoads equal = TestSupport::RunRecordingModuleLoads(L"\"" + program + L"\"");
    EXPECT_EQ(0u, equal.exitCode);
    EXPECT_THAT(equal.loadedDlls, Contains(L"advapi32.dll")) << "the registry's DLL is loaded at start";
    for (const std::wstring& dll : kOnFirstUse)
        EXPECT_THAT(equal.loadedDlls, Not(Contains(dll))) << "equal versions";

    m_versions.SetUserVersion(L"11.0.24");
    const TestSupport::RunWithModuleLoads behind = TestSupport::RunRecordingModuleLoads(L"\"" + program + L"\"");
    EXPECT_EQ(0u, behind.exitCode);
    EXPECT_THAT(behind.loadedDlls, Contains(L"ole32.dll")) << "the user's version behind";
}

// At every logon the helper looks for reports kept after failed uploads, in the user's
// store and in the one Internet Explorer's AppContainer tabs keep in their container's
// folder: whatever the registration then does, also when it fails with the error dialog.
// With none kept it only looks: nothing is made in the user's folder. With sending later
// turned off (so that nothing goes to the build's error server), a kept report is deleted.
TEST_F(EnrolixAtLogon, AtEveryLogonItTendsTheReportsKeptForLater)
{
    RegisterEngine(L"current");
    const TestSupport::PlugInOption sendLaterOff{L"SendReportsLater", 0};
    enum class Kept { Nothing, InTheUsersStore, InTheContainersStore };
    struct Case {
        const char* name;
        std::wstring machineVersion;
        const wchar_t* userVersion;
        Kept kept;
        bool errorDialog;
    };
    const Case cases[] = {
        {"nothing kept, versions equal", L"11.0.25", L"11.0.25", Kept::Nothing, false},
        {"a report kept, versions equal", L"11.0.25", L"11.0.25", Kept::InTheUsersStore, false},
        {"a report kept, the user's version behind", L"11.0.25", L"11.0.24", Kept::InTheUsersStore, false},
        // The machine's version is longer than the program reads: a registry error.
        {"a report kept, the registration fails", std::wstring(100000, L'1'), L"11.0.24", Kept::InTheUsersStore,
         true},
        {"a report kept by an Enhanced Protected Mode tab", L"11.0.25", L"11.0.25", Kept::InTheContainersStore,
         false},
    };
    for (const Case& c : cases) {
        const TestSupport::ScratchLocalAppData localAppData;
        const std::wstring store =
            c.kept == Kept::InTheContainersStore
                ? localAppData.Path() +
                      L"\\Packages\\windows_ie_ac_001\\AC\\Corvane Limited\\Vantrel\\Pending Reports"
                : localAppData.PendingReportsFolder();
        if (c.kept != Kept::Nothing) {
            ASSERT_TRUE(VtUI::PendingReportStore(store).Keep({{"Email", ""}, {"ErrorMessage", "kept"}}, L"",
                                                             VtUI::NewReportId(), {5, 1000000, 30},
                                                             Util::CurrentFileTime()))
                << c.name;
        }
        m_versions.SetMachineVersion(c.machineVersion);
        m_versions.SetUserVersion(c.userVersion);

        const AnsweredRun run = RunEnrolix();

        EXPECT_EQ(0u, run.exitCode) << c.name;
        EXPECT_EQ(c.errorDialog ? 1u : 0u, run.boxes.size()) << c.name << testing::PrintToString(run.boxes);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(store.c_str())) << c.name;
        if (c.kept == Kept::Nothing) {
            for (const wchar_t* folder : {L"\\Corvane Limited", L"\\Packages"}) {
                EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((localAppData.Path() + folder).c_str()))
                    << c.name << ": the look made nothing";
            }
        }
    }
}

// The engine does not bring the per-user version up to date, so every logon calls it.
TEST_F(EnrolixAtLogon, EachRunCallsTheEngineWhileTheUserVersionStaysBehind)
{
    RegisterEngine(L"current");
    m_versions.SetMachineVersion(L"11.0.25");

    const AnsweredRun first = RunEnrolix();
    const AnsweredRun second = RunEnrolix();

    EXPECT_EQ(0u, first.exitCode);
    EXPECT_EQ(0u, second.exitCode);
    EXPECT_THAT(first.boxes, IsEmpty());
    EXPECT_THAT(second.boxes, IsEmpty());
    std::vector<std::string> expected = CalledOnceJournal();
    const std::vector<std::string> oneRun = expected;
    expected.insert(expected.end(), oneRun.begin(), oneRun.end());
    EXPECT_EQ(expected, Journal());
}

struct SkippedEngineCase : TestSupport::NamedRow {
    const wchar_t* variant;
    const wchar_t* fileName;  // null: the engine's own file name
};

const SkippedEngineCase kSkippedEngines[] = {
    {"Version10Engine", L"v10", nullptr},
    {"Version12Engine", L"v12", nullptr},
    {"OtherEditionEngine", L"other_edition", L"vantrel.dll"},
};

class EnrolixSkippedEngine : public EnrolixAtLogon, public testing::WithParamInterface<SkippedEngineCase> {};

TEST_P(EnrolixSkippedEngine, IsLoadedButNotCalledAndNothingIsShown)
{
    const SkippedEngineCase& row = GetParam();
    RegisterEngine(row.variant, row.fileName ? row.fileName : TestSupport::ReferenceEngineFileName());
    m_versions.SetMachineVersion(L"11.0.25");

    const AnsweredRun run = RunEnrolix();

    EXPECT_EQ(0u, run.exitCode);
    EXPECT_THAT(run.boxes, IsEmpty());
    const std::vector<std::string> journal = Journal();
    EXPECT_THAT(journal, Contains(EngineJournalFormat::LoadLine(m_enginePath)));
    EXPECT_THAT(journal, Contains(EngineJournalFormat::ClassObjectLine()));
    EXPECT_THAT(journal, Not(Contains(StartsWith("InitVantrel2 "))));
}

INSTANTIATE_TEST_SUITE_P(Enrolix, EnrolixSkippedEngine, testing::ValuesIn(kSkippedEngines), TestSupport::RowName());

TEST_F(EnrolixAtLogon, UnregisteredEngineClassShowsTheNotInstalledMessageWithoutModule)
{
    m_versions.SetMachineVersion(L"11.0.25");

    const AnsweredRun run = RunEnrolix();

    const std::wstring message =
        L"Vantrel is not correctly installed. This may occur if a reboot was requested during setup but has not yet "
        L"been completed.\r\n\r\nPlease re-run the setup program to fix the problem or uninstall Vantrel from the "
        L"Control Panel\r\nh=0x0 v=\r\n\r\n[EXP:456]";
    ExpectOneReport(run, L"Exception", Util::FormatErrorText(message, static_cast<DWORD>(REGDB_E_CLASSNOTREG)));
    EXPECT_THAT(Journal(), IsEmpty());
}

// A value longer than the program reads (9,999 characters) is a registry error, reported
// with the key's name; the engine is not asked.
TEST_F(EnrolixAtLogon, OverlongMachineVersionIsReportedAsRegistryError)
{
    RegisterEngine(L"current");
    m_versions.SetMachineVersion(std::wstring(100000, L'1'));

    const AnsweredRun run = RunEnrolix();

    ExpectOneReport(
        run, L"Exception",
        Util::FormatErrorText(
            L"Failed to read value IERegVersion in HKEY_LOCAL_MACHINE\\Software\\Corvane Limited\\Vantrel\\",
            ERROR_MORE_DATA));
    EXPECT_THAT(Journal(), IsEmpty());
}

// The reinstall advice of an engine without the registration entry point, as the
// program's file name `programName` reads in it.
std::wstring ReinstallAdvice(const std::wstring& engineVersion, const std::wstring& programName)
{
    return L"Proc lookup failed dliFailGetProc - Vantrel has not been installed correctly. The version of "
           L"vantrelpro.dll is " +
           engineVersion + L" but the version of " + programName + L" is " + VtUI::GetVersionText() +
           L". Please reinstall Vantrel using the setup program at " + kDownloadPageAddress + L" . ";
}

struct MissingEntryPointCase : TestSupport::NamedRow {
    const wchar_t* variant;
    const wchar_t* programName;  // the name enrolix.exe runs under
    std::wstring message;
};

const MissingEntryPointCase kMissingEntryPoints[] = {
    // Of the program's own version: a broken engine, but no other setup to blame.
    {"EngineOfTheProgramsVersion", L"without_entry_points", L"enrolix.exe", L"Proc lookup failed dliFailGetProc"},
    {"OlderEngineNamesBothVersions", L"older_without_entry_points", L"enrolix.exe",
     ReinstallAdvice(L"11.0.24", L"enrolix.exe")},
    // The text travels as UTF-8 up to the box; an ANSI text would lose the letter there.
    {"OlderEngineNamesAProgramFileWithANonAsciiLetter", L"older_without_entry_points", L"enrolix-\u00e9.exe",
     ReinstallAdvice(L"11.0.24", L"enrolix-\u00e9.exe")},
};

class EnrolixMissingEntryPoint : public EnrolixAtLogon, public testing::WithParamInterface<MissingEntryPointCase> {};

TEST_P(EnrolixMissingEntryPoint, IsReportedAfterTheEngineWasLoaded)
{
    const MissingEntryPointCase& row = GetParam();
    RegisterEngine(row.variant);
    m_versions.SetMachineVersion(L"11.0.25");
    const TestSupport::ScratchFolder folder(L"EnrolixCopy");
    folder.CopyIn(TestSupport::SiblingPath(L"enrolix.exe"), row.programName);

    const AnsweredRun run = RunEnrolix(folder.File(row.programName));

    SCOPED_TRACE(testing::Message() << "ANSI code page " << ::GetACP());
    ExpectOneReport(run, L"std::exception", row.message);
    const std::vector<std::string> journal = Journal();
    EXPECT_THAT(journal, Contains(EngineJournalFormat::LoadLine(m_enginePath)));
    EXPECT_THAT(journal, Not(Contains(StartsWith("InitVantrel2 "))));
}

INSTANTIATE_TEST_SUITE_P(Enrolix, EnrolixMissingEntryPoint, testing::ValuesIn(kMissingEntryPoints),
                         TestSupport::RowName());

// A child carrying enrolix.exe's manifest prints the "OS" entry of its report context.
// Its manifest names Vista and 7 only, so Windows 10 describes itself to it as 6.2.
TEST(EnrolixReportContext, Windows10IsDescribedAsVersion6Point2)
{
    if (!TestSupport::RunningUnderWine())
        GTEST_SKIP() << "sets the Windows version through Wine's per-program settings";
    const std::wstring child = TestSupport::SiblingPath(L"enrolix_os_entry.exe");
    const TestSupport::WineVersionForProgram version(L"enrolix_os_entry.exe", L"win10");

    const TestSupport::ProcessResult result = TestSupport::RunProcess(L"\"" + child + L"\"", child);

    OSVERSIONINFOEXA windows8 = {};
    windows8.dwMajorVersion = 6;
    windows8.dwMinorVersion = 2;
    windows8.dwBuildNumber = 9200;
    windows8.wProductType = VER_NT_WORKSTATION;
    SYSTEM_INFO system = {};
    ::GetNativeSystemInfo(&system);
    EXPECT_EQ(0u, result.exitCode);
    EXPECT_EQ(std::vector<std::string>{Util::WideToUtf8(VtUI::DescribeWindows(windows8, system))},
              TestSupport::SplitLines(result.output));
}

}  // namespace
