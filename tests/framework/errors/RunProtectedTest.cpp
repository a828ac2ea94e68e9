// Guarded calls, each in a child process: a report may end the process, and the guard's
// options, dump and terminate handler are process-wide.
#include "base/TextConversion.h"
#include "errors/MiniDump.h"
#include "errors/RunProtected.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/HardwareFaults.h"
#include "support/registry_and_files/MiniDumpFile.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::FaultDescriptionStart;

struct Report {
    std::string kind;
    std::string text;
    std::string window;
    std::string dump;
};

struct ChildRun {
    DWORD exitCode = 0;
    std::string output;
    std::vector<Report> reports;
    bool returned = false;
};

class RunProtected : public testing::Test {
protected:

    RunProtected()
        : m_options(HKEY_CURRENT_USER, TestSupport::PerProcessName(L"Software\\VantrelTests\\RunProtected")),
          m_folder(L"run-protected-tests")
    {
        m_options.WriteString(L"MiniDumpPath", m_folder.Path());
    }

    void SetOption(const wchar_t* name, bool value) { m_options.WriteDWORD(name, value ? 1 : 0); }
    // For tests about the report, not the dump: one dump takes Wine seconds to write (about
    // 8 s in a 32-bit child under emulation).
    void WithoutDumps() { SetOption(L"WriteMiniDumpOnError", false); }

    ChildRun Run(const std::string& scenario, const char* answer)
    {
        const auto process = TestSupport::RunChildScenario(TestSupport::SiblingPath(L"run_protected_child.exe"),
                                                           Util::AnsiToWide(scenario),
                                                           {m_options.Path(), Util::AnsiToWide(answer)});
        ChildRun run;
        run.exitCode = process.exitCode;
        run.output = process.output;
        for (const std::string& line : TestSupport::SplitLines(process.output)) {
            auto value = [&](const char* key) {
                return TestSupport::UnescapeLineBreaks(line.substr(std::string(key).size()));
            };
            if (line.rfind("report kind=", 0) == 0)
                run.reports.push_back(Report{value("report kind="), "", "", ""});
            else if (line.rfind("text=", 0) == 0 && !run.reports.empty())
                run.reports.back().text = value("text=");
            else if (line.rfind("window=", 0) == 0 && !run.reports.empty())
                run.reports.back().window = value("window=");
            else if (line.rfind("dump=", 0) == 0 && !run.reports.empty())
                run.reports.back().dump = value("dump=");
            else if (line == "returned")
                run.returned = true;
        }
        return run;
    }

    // The value of the child's first output line "<key><value>"; empty when there is none.
    static std::string OutputValue(const ChildRun& run, const std::string& key)
    {
        for (const std::string& line : TestSupport::SplitLines(run.output)) {
            if (line.rfind(key, 0) == 0)
                return line.substr(key.size());
        }
        return std::string();
    }

    // Two reports of one process name one dump: one report saved it, the other refers to
    // it, and the dump folder holds that file only.
    void ExpectTwoReportsOfOneDump(const ChildRun& run)
    {
        ASSERT_EQ(2u, run.reports.size()) << run.output;
        const std::string& dump = run.reports[0].dump;
        ASSERT_NE("", dump) << run.output;
        EXPECT_EQ(dump, run.reports[1].dump);
        int saved = 0;
        int referred = 0;
        for (const Report& report : run.reports) {
            saved += report.text.find("(Saved dump file to " + dump + ")") != std::string::npos;
            referred += report.text.find("(A MiniDump has already been written by this process to " + dump + ")") !=
                        std::string::npos;
        }
        EXPECT_EQ(1, saved) << run.output;
        EXPECT_EQ(1, referred) << run.output;
        EXPECT_EQ(1u, TestSupport::MiniDumpFilesIn(m_folder.Path()).size());
    }

    TestSupport::ScratchRegistryKey m_options;
    TestSupport::ScratchFolder m_folder;
};

struct FailureCase : TestSupport::NamedRow {
    const char* scenario;
    const char* kind;
    std::string textStart;  // for hardware faults, the description of `fault` instead
    bool dumped;            // a dump file is named in the report
    DWORD fault = 0;
};

std::string ThrownIntText()
{
    // x86_64 throws through the structured-exception dispatcher, so the dump frame
    // describes GCC's throw code; i686 throws past it and there is nothing to describe.
    return sizeof(void*) == 8 ? "Code: 0x20474343 (unknown)\r\nAddress: 0x" : "\r\n";
}

const FailureCase kFailures[] = {
    {"AccessViolation", "access-violation", "WIN32", "", true, EXCEPTION_ACCESS_VIOLATION},
    {"IntegerDivideByZero", "divide-by-zero", "WIN32", "", true, EXCEPTION_INT_DIVIDE_BY_ZERO},
    // Taken by the outer frame that accepts nothing but breakpoints.
    {"Breakpoint", "breakpoint", "WIN32", "", true, EXCEPTION_BREAKPOINT},
    {"Win32Exception", "win32-exception", "Exception", "Failed to open file 'x'\r\nError = 2 : ", true},
    {"StdException", "std-exception", "std::exception", "plain failure\r\n", true},
    {"BadAlloc", "bad-alloc", "WIN32",
     "There is not enough free memory to complete this request\r\n\r\n[EXP:456]\r\n", true},
    {"ClassLibraryException", "memory-exception", "CException", "Out of memory.\r\n", true},
    {"ResourceException", "resource-exception", "WIN32",
     "A graphical operation failed. This may be because your PC is running low on graphical resources  or an "
     "application is consuming excessive amounts of graphical resource.\r\n",
     true},
    {"ThrownInt", "thrown-int", "WIN32", ThrownIntText(), true},
    {"Terminate", "terminate", "WIN32", "An abnormal termination occurred.\r\n", true},
    // The filter runs on what is left of the stack; the dump is written beside it.
    {"StackOverflow", "stack-overflow", "WIN32", "", true, EXCEPTION_STACK_OVERFLOW},
};

class RunProtectedFailure : public RunProtected, public testing::WithParamInterface<FailureCase> {};

TEST_P(RunProtectedFailure, IsReportedWithContextAndExitEndsTheProcessWithCodeZero)
{
    const FailureCase& c = GetParam();
    const ChildRun run = Run(c.scenario, "exit");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_FALSE(run.returned);
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    const Report& report = run.reports[0];
    EXPECT_EQ(c.kind, report.kind);

    const std::string textStart = c.fault ? FaultDescriptionStart(c.fault, "\r\n") : c.textStart;
    EXPECT_EQ(0u, report.text.find(textStart)) << report.text;

    const std::string context = "\r\nRunProtectedChild\r\nVersion: 11.0.25.0";
    EXPECT_EQ(context, report.text.substr(report.text.size() - std::min(report.text.size(), context.size())))
        << report.text;
    if (c.dumped) {
        EXPECT_NE(std::string::npos, report.text.find("\r\n\r\n(Saved dump file to " + report.dump + ")\r\n\r\n"))
            << report.text;
        EXPECT_TRUE(TestSupport::ReadMiniDump(Util::Utf8ToWide(report.dump)).isMiniDump);
    } else {
        EXPECT_EQ("", report.dump);
    }
    // Printed with %p, so as wide as a pointer of the child's architecture.
    ASSERT_FALSE(report.window.empty());
    EXPECT_NE(std::string::npos, report.window.find_first_not_of('0'))
        << "the desktop owns a report without a window";
}

INSTANTIATE_TEST_SUITE_P(RunProtected, RunProtectedFailure, testing::ValuesIn(kFailures), TestSupport::RowName());

TEST_F(RunProtected, ContinueReturnsFromTheGuardedCall)
{
    WithoutDumps();
    for (const char* scenario : {"win32-exception", "access-violation"}) {
        const ChildRun run = Run(scenario, "continue");
        EXPECT_EQ(7u, run.exitCode) << scenario << run.output;
        EXPECT_TRUE(run.returned) << scenario;
        EXPECT_EQ(1u, run.reports.size()) << scenario;
    }
}

TEST_F(RunProtected, TerminateInNestedCallIsReportedWithTheOuterContext)
{
    WithoutDumps();
    const ChildRun run = Run("nested-terminate", "exit");
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    EXPECT_NE(std::string::npos, run.reports[0].text.find("\r\nOuter\r\nVersion: ")) << run.reports[0].text;
    EXPECT_EQ(std::string::npos, run.reports[0].text.find("Inner"));
}

// Each thread's guarded call publishes its own record, whatever another thread's call did.
TEST_F(RunProtected, TerminateIsReportedWhileAnotherThreadIsInsideAGuardedCall)
{
    WithoutDumps();
    const ChildRun run = Run("terminate-beside-other-thread", "exit");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    EXPECT_EQ(0u, run.reports[0].text.find("An abnormal termination occurred.\r\n")) << run.reports[0].text;
    EXPECT_NE(std::string::npos, run.reports[0].text.find("\r\nSecond\r\nVersion: ")) << run.reports[0].text;
}

// The terminate handler acts on the record of the thread that terminates, whatever the
// other threads' calls published; those calls go on to their ends.
TEST_F(RunProtected, TerminateOnOneOfFourGuardedThreadsReportsThatThreadOnlyAndTheOthersFinish)
{
    WithoutDumps();
    const ChildRun run = Run("terminate-on-one-of-four-threads", "exit");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("others hang")) << run.output;
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    EXPECT_EQ("WIN32", run.reports[0].kind);
    EXPECT_EQ(0u, run.reports[0].text.find("An abnormal termination occurred.\r\n")) << run.reports[0].text;
    EXPECT_NE(std::string::npos, run.reports[0].text.find("\r\nThread 2\r\nVersion: ")) << run.reports[0].text;
    const std::vector<std::string> lines = TestSupport::SplitLines(run.output);
    EXPECT_EQ(3, std::count(lines.begin(), lines.end(), "returned")) << run.output;
}

TEST_F(RunProtected, SecondErrorRefersToTheFirstDump)
{
    const ChildRun run = Run("two-errors", "continue");
    ASSERT_EQ(2u, run.reports.size()) << run.output;
    const std::string& firstDump = run.reports[0].dump;
    ASSERT_NE("", firstDump);
    EXPECT_NE(std::string::npos,
              run.reports[1].text.find("(A MiniDump has already been written by this process to " + firstDump + ")"))
        << run.reports[1].text;
    EXPECT_EQ(firstDump, run.reports[1].dump);
}

TEST_F(RunProtected, LastErrorIsTheSameAfterTheCall)
{
    WithoutDumps();
    const ChildRun run = Run("last-error", "continue");
    EXPECT_NE(std::string::npos, run.output.find("last error=1234")) << run.output;
}

TEST_F(RunProtected, HandlerOfAWindowMessageIsReportedAndTheMessageCountsAsUnhandled)
{
    WithoutDumps();
    const ChildRun run = Run("window-message", "continue");
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    EXPECT_EQ("std::exception", run.reports[0].kind);
    EXPECT_NE(std::string::npos,
              run.reports[0].text.find("\r\nMessage:  (0x8000)\r\nWPARAM: 0x1\r\nLPARAM: 0xffffffffffffffff\r\n"))
        << run.reports[0].text;
    EXPECT_NE(std::string::npos, run.output.find("message result=0")) << run.output;
    // The window is hidden, so the report goes to the main window, and the child has none.
    ASSERT_FALSE(run.reports[0].window.empty());
    EXPECT_EQ(std::string::npos, run.reports[0].window.find_first_not_of('0')) << run.reports[0].window;
}

TEST_F(RunProtected, DisabledHandlerWithDebuggerLetsTheExceptionLeave)
{
    SetOption(L"DisableExceptionHandler", true);
    SetOption(L"DebuggerPresent", true);
    const ChildRun run = Run("escape", "exit");
    EXPECT_TRUE(run.reports.empty()) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("escaped escaping")) << run.output;
}

TEST_F(RunProtected, DisabledHandlerWithoutDebuggerStillReports)
{
    WithoutDumps();
    SetOption(L"DisableExceptionHandler", true);
    const ChildRun run = Run("escape", "continue");
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    EXPECT_EQ("Exception", run.reports[0].kind);
    EXPECT_TRUE(run.returned);
}

TEST_F(RunProtected, WithoutTerminateHandlerTerminateIsNotReported)
{
    SetOption(L"InstallTerminateHandler", false);
    const ChildRun run = Run("terminate", "exit");
    EXPECT_TRUE(run.reports.empty()) << run.output;
    EXPECT_NE(0u, run.exitCode) << "the runtime aborts the process";
}

TEST_F(RunProtected, WithoutMiniDumpOptionNoDumpIsWritten)
{
    SetOption(L"WriteMiniDumpOnError", false);
    // The terminate handler forces its dumps, but not against the option.
    for (const char* scenario : {"access-violation", "terminate"}) {
        const ChildRun run = Run(scenario, "exit");
        ASSERT_EQ(1u, run.reports.size()) << scenario << run.output;
        EXPECT_EQ("", run.reports[0].dump) << scenario;
        EXPECT_EQ(std::string::npos, run.reports[0].text.find("dump file")) << scenario;
        EXPECT_TRUE(TestSupport::MiniDumpFilesIn(m_folder.Path()).empty()) << scenario;
    }
}

TEST_F(RunProtected, TopLevelFilterReportsAnUnhandledException)
{
    SetOption(L"TopLevelExceptionHandler", true);
    const ChildRun run = Run("top-level", "exit");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    EXPECT_EQ("WIN32", run.reports[0].kind);
    const std::string expectedStart =
        "Top Level Error - " + FaultDescriptionStart(EXCEPTION_ACCESS_VIOLATION, "\r\n");
    EXPECT_EQ(0u, run.reports[0].text.find(expectedStart)) << run.reports[0].text;
    EXPECT_EQ(std::string::npos, run.reports[0].text.find("Version: "));
    EXPECT_NE(std::string::npos, run.reports[0].text.find("Saved dump file to " + run.reports[0].dump));
}

// The dump writer of a thread that faults while another thread holds the loader lock
// (inside a DLL's load) must not hold its own lock while it waits for the loader's: the
// other thread, faulting too, would wait for it in turn.
TEST_F(RunProtected, FaultsOnBothSidesOfTheLoaderLockAreBothReported)
{
    const ChildRun run = Run("fault-beside-loader-lock-holder", "continue");
    EXPECT_EQ(7u, run.exitCode) << run.output;
    ExpectTwoReportsOfOneDump(run);
}

// A DLL's start-up error is dumped and reported from inside its entry point, and the
// load fails; the dump leaves nothing behind that runs after the module is unmapped.
TEST_F(RunProtected, StartUpErrorInsideADllIsReportedAndTheHostRunsOn)
{
    const ChildRun run = Run("load-failing-module", "continue");
    EXPECT_EQ(7u, run.exitCode) << run.output;
    const std::vector<std::string> lines = TestSupport::SplitLines(run.output);
    const auto refused = std::find(lines.begin(), lines.end(), "refused");
    ASSERT_NE(lines.end(), refused) << run.output;
    EXPECT_TRUE(std::find(refused, lines.end(), "host runs on") != lines.end()) << run.output;
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    EXPECT_EQ("std::exception", run.reports[0].kind);
    EXPECT_EQ(0u, run.reports[0].text.find("start-up failed\r\n")) << run.reports[0].text;
    EXPECT_NE(std::string::npos, run.reports[0].text.find("(Saved dump file to ")) << run.reports[0].text;
}

// A module that goes away takes its filter with it: the one it replaced is back.
TEST_F(RunProtected, RemovedTopLevelFilterLeavesThePreviousOne)
{
    SetOption(L"TopLevelExceptionHandler", true);
    const ChildRun run = Run("top-level-removed", "exit");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(run.reports.empty()) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("host filter ran")) << run.output;
}

// The dump writer holds the other thread back until the dump is written, so that its
// report can name the file.
TEST_F(RunProtected, TwoThreadsFaultingAtOnceAreBothReportedWithOneDump)
{
    const ChildRun run = Run("two-threads-fault", "continue");
    EXPECT_EQ(7u, run.exitCode) << run.output;
    ExpectTwoReportsOfOneDump(run);
    for (const Report& report : run.reports)
        EXPECT_EQ(0u, report.text.find(FaultDescriptionStart(EXCEPTION_ACCESS_VIOLATION, "\r\n"))) << report.text;
}

// Another thread's guarded call does not make this thread's terminate its own.
TEST_F(RunProtected, TerminateOnAnUnguardedThreadAbortsWithoutAReport)
{
    const ChildRun run = Run("terminate-unguarded-beside-guarded-thread", "continue");
    ASSERT_NE(std::string::npos, run.output.find("terminating")) << run.output;
    EXPECT_TRUE(run.reports.empty()) << run.output;
    EXPECT_EQ(3u, run.exitCode) << "the runtime's abort\n" << run.output;
    EXPECT_TRUE(TestSupport::MiniDumpFilesIn(m_folder.Path()).empty());
}

// The guard that every framework dialog derives from.
TEST_F(RunProtected, DialogHandlerIsReportedOverTheDialogWhichThenGoesOn)
{
    WithoutDumps();
    const ChildRun run = Run("dialog-handler", "continue");
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    const Report& report = run.reports[0];
    EXPECT_EQ("std::exception", report.kind);
    EXPECT_EQ(0u, report.text.find("OK failed\r\n")) << report.text;
    EXPECT_NE(std::string::npos,
              report.text.find("\r\nMessage:  (0x111)\r\nWPARAM: 0x1\r\nLPARAM: 0x0\r\nVersion: 11.0.25.0"))
        << report.text;
    const std::string dialog = OutputValue(run, "dialog=");
    ASSERT_NE("", dialog) << run.output;
    EXPECT_EQ(dialog, report.window) << "the visible dialog owns its report";
    EXPECT_EQ("2", OutputValue(run, "dialog result=")) << "cancelled after the report";
}

TEST_F(RunProtected, HandlerOfADialogDerivedFromTheGuardedBaseIsReportedAndCountsAsUnhandled)
{
    WithoutDumps();
    const ChildRun run = Run("sizing-dialog-handler", "continue");
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    const Report& report = run.reports[0];
    EXPECT_EQ(0u, report.text.find("sizing dialog handler failed\r\n")) << report.text;
    EXPECT_NE(std::string::npos, report.text.find("\r\nMessage:  (0x8000)\r\nWPARAM: 0x1\r\nLPARAM: 0x2\r\n"))
        << report.text;
    EXPECT_EQ(OutputValue(run, "dialog="), report.window);
    // The handler's result is dropped: the message got the default processing.
    EXPECT_EQ("0", OutputValue(run, "message result=")) << run.output;
    EXPECT_EQ("1", OutputValue(run, "dialog result=")) << run.output;
}

TEST_F(RunProtected, ReportToADestroyedOwnerGoesToTheMainWindow)
{
    WithoutDumps();
    const ChildRun run = Run("destroyed-owner", "continue");
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    EXPECT_EQ(0u, run.reports[0].text.find("owner gone\r\n")) << run.reports[0].text;
    const std::string mainWindow = OutputValue(run, "main=");
    ASSERT_NE(std::string::npos, mainWindow.find_first_not_of('0')) << run.output;
    EXPECT_EQ(mainWindow, run.reports[0].window);
    EXPECT_EQ(7u, run.exitCode) << run.output;
}

}  // namespace

namespace {

// Faults arrive with their own codes everywhere but under qemu's 32-bit emulation, which
// also cannot take a guard page that the program sets.
bool GuardPagesSetByTheProgramWork()
{
    return TestSupport::DeliveredFaultCode(EXCEPTION_ACCESS_VIOLATION) == EXCEPTION_ACCESS_VIOLATION;
}

TEST_F(RunProtected, StackOverflowDumpHoldsTheFailingThreadsException)
{
    const ChildRun run = Run("stack-overflow", "exit");
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    const TestSupport::MiniDumpSummary dump = TestSupport::ReadMiniDump(Util::Utf8ToWide(run.reports[0].dump));
    EXPECT_TRUE(dump.isMiniDump);
    EXPECT_TRUE(dump.hasException);
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW), dump.exceptionCode);
}

TEST_F(RunProtected, SecondStackOverflowOnTheSameThreadIsReportedToo)
{
    if (!GuardPagesSetByTheProgramWork())
        GTEST_SKIP() << "the emulator cannot take the guard region that the guarded call sets back";
    const ChildRun run = Run("stack-overflow-twice", "continue");
    EXPECT_EQ(7u, run.exitCode) << run.output;
    ASSERT_EQ(2u, run.reports.size()) << run.output;
    for (const Report& report : run.reports)
        EXPECT_EQ(0u, report.text.find(FaultDescriptionStart(EXCEPTION_STACK_OVERFLOW, "\r\n"))) << report.text;
    EXPECT_NE(std::string::npos, run.reports[1].text.find("(A MiniDump has already been written by this process to " +
                                                          run.reports[0].dump))
        << run.reports[1].text;
    EXPECT_TRUE(run.returned);
}

TEST_F(RunProtected, FaultInsideTheDumpWriterLeavesLaterFaultsOnOtherThreadsReported)
{
    const ChildRun run = Run("dump-writer-fault-then-other-thread", "continue");
    EXPECT_EQ(std::string::npos, run.output.find("other thread hangs")) << run.output;
    EXPECT_EQ(7u, run.exitCode) << run.output;
    ASSERT_EQ(2u, run.reports.size()) << run.output;

    char faultCode[16];
    std::snprintf(faultCode, sizeof faultCode, "%lx",
                  static_cast<unsigned long>(TestSupport::DeliveredFaultCode(EXCEPTION_ACCESS_VIOLATION)));
    const std::string& first = run.reports[0].text;
    EXPECT_EQ(0u, first.find(FaultDescriptionStart(EXCEPTION_ACCESS_VIOLATION, "\r\n"))) << first;
    EXPECT_NE(std::string::npos,
              first.find("(MiniDump failed - Failed to save dump file (Exception 0x" + std::string(faultCode) + ") "))
        << first;

    const std::string& second = run.reports[1].text;
    EXPECT_EQ(0u, second.find(FaultDescriptionStart(EXCEPTION_INT_DIVIDE_BY_ZERO, "\r\n"))) << second;
    EXPECT_NE(std::string::npos, second.find("(A MiniDump has already been written by this process to )")) << second;
    EXPECT_NE(std::string::npos, second.find("\r\nOther\r\nVersion: ")) << second;
}

// The fault unwinds the guarded call without its destructors; the call must still give
// back its terminate record, or the next call on the thread reports through a dead one.
TEST_F(RunProtected, FaultWhileReportingLeavesTheNextCallOnTheThreadWorking)
{
    WithoutDumps();
    const ChildRun run = Run("report-fault-then-terminate", "exit");
    EXPECT_NE(std::string::npos, run.output.find("fault in report taken outside")) << run.output;
    EXPECT_EQ(0u, run.exitCode) << run.output;
    ASSERT_EQ(2u, run.reports.size()) << run.output;
    EXPECT_NE(std::string::npos, run.reports[0].text.find("\r\nFirst\r\nVersion: ")) << run.reports[0].text;
    const std::string& second = run.reports[1].text;
    EXPECT_EQ(0u, second.find("An abnormal termination occurred.\r\n")) << second;
    EXPECT_NE(std::string::npos, second.find("\r\nSecond\r\nVersion: ")) << second;
}

}  // namespace

namespace {

// --- dumps that cannot be written where the option says

// What creating a file in `folder` gives, created as the dump writer creates its dump: 0
// when the file can be created (it is removed again), else the system's error.
DWORD CreateFileErrorIn(const std::wstring& folder)
{
    const std::wstring probe = folder + L"\\probe.dmp";
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    ::CloseHandle(file);
    ::DeleteFileW(probe.c_str());
    return 0;
}

std::wstring MissingFolder(const TestSupport::ScratchFolder& scratch)
{
    return scratch.File(L"missing");
}

// A folder in which nobody may create files: its security denies adding a file to everyone.
std::wstring ReadOnlyFolder(const TestSupport::ScratchFolder& scratch)
{
    const std::wstring folder = scratch.File(L"read-only");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;0x2;;;WD)(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        throw std::runtime_error("cannot build the read-only folder's security");
    const BOOL set = ::SetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    ::LocalFree(descriptor);
    if (!set)
        throw std::runtime_error("cannot set the read-only folder's security");
    return folder;
}

// A folder path of 300 characters (more where the scratch folder's own path is longer),
// beyond MAX_PATH; all folders but the last exist.
std::wstring PathOf300Characters(const TestSupport::ScratchFolder& scratch)
{
    constexpr std::size_t kLength = 300;
    std::wstring path = scratch.CreateFolderBeyondMaxPath();
    if (path.size() + 1 < kLength)
        path += L"\\" + std::wstring(kLength - path.size() - 1, L'z');
    return path;
}

std::wstring MissingFolderOf300Characters(const TestSupport::ScratchFolder& scratch)
{
    return PathOf300Characters(scratch);
}

std::wstring ExistingFolderOf300Characters(const TestSupport::ScratchFolder& scratch)
{
    const std::wstring path = PathOf300Characters(scratch);
    ::CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
    return path;
}

struct UnwritableDumpFolder : TestSupport::NamedRow {
    std::wstring (*make)(const TestSupport::ScratchFolder& scratch);
};

class RunProtectedWithADumpFolder : public RunProtected, public testing::WithParamInterface<UnwritableDumpFolder> {};

TEST_P(RunProtectedWithADumpFolder, WhereTheDumpCannotBeCreatedStillReportsWithTheExactFailure)
{
    const std::wstring folder = GetParam().make(m_folder);
    m_options.WriteString(L"MiniDumpPath", folder);
    const DWORD error = CreateFileErrorIn(folder);
    // Wine keeps no file security (and its files belong to root here), and it creates
    // files beyond MAX_PATH; Windows refuses both unless long paths are switched on.
    if (error == 0)
        GTEST_SKIP() << "this system lets the test create files in " << Util::WideToUtf8(folder) << " ("
                     << folder.size() << " characters)";

    const ChildRun run = Run("access-violation", "continue");

    EXPECT_TRUE(run.returned) << run.output;
    ASSERT_EQ(1u, run.reports.size()) << run.output;
    const Report& report = run.reports[0];
    EXPECT_EQ(0u, report.text.find(FaultDescriptionStart(EXCEPTION_ACCESS_VIOLATION, "\r\n"))) << report.text;
    EXPECT_NE(std::string::npos, report.text.find("\r\nRunProtectedChild\r\nVersion: ")) << report.text;
    EXPECT_EQ("", report.dump);
    const std::string failureStart = "\r\n\r\n(MiniDump failed - Failed to create dump file (Error " +
                                     std::to_string(error) + ") " + Util::WideToUtf8(folder) +
                                     "\\run_protected_child.exe.";
    const std::size_t start = report.text.find(failureStart);
    ASSERT_NE(std::string::npos, start) << report.text;
    const std::size_t idsStart = start + failureStart.size();
    const std::size_t end = report.text.find(")\r\n\r\n", idsStart);
    ASSERT_NE(std::string::npos, end) << report.text;
    EXPECT_TRUE(std::regex_match(report.text.substr(idsStart, end - idsStart), std::regex("[0-9]+\\.[0-9]+\\.dmp")))
        << report.text;
}

const UnwritableDumpFolder kUnwritableDumpFolders[] = {
    {"FolderThatDoesNotExist", MissingFolder},
    {"ReadOnlyFolder", ReadOnlyFolder},
    {"MissingFolderOf300Characters", MissingFolderOf300Characters},
    {"ExistingFolderOf300Characters", ExistingFolderOf300Characters},
};

INSTANTIATE_TEST_SUITE_P(RunProtected, RunProtectedWithADumpFolder, testing::ValuesIn(kUnwritableDumpFolders),
                         TestSupport::RowName());

}  // namespace
