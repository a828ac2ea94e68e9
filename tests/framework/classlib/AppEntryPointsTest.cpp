#include "base/TextConversion.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using TestSupport::SiblingPath;
using TestSupport::TempFile;

const wchar_t kJournalVariable[] = L"VT_CLASSLIB_JOURNAL";
const wchar_t kInitVariable[] = L"VT_CLASSLIB_INIT";

// The journal of the test DLL and the test program goes to a file of this test.
class EntryPathTest {
protected:
    // The member m_journal is built before this body runs, so its path is ready, and the variable
    // is set before a test body loads or starts anything. The destructor clears both variables so
    // that no later test in this process inherits a path or a mode.
    EntryPathTest() { ::SetEnvironmentVariableW(kJournalVariable, m_journal.Path().c_str()); }
    ~EntryPathTest()
    {
        ::SetEnvironmentVariableW(kJournalVariable, nullptr);
        ::SetEnvironmentVariableW(kInitVariable, nullptr);
    }

    TempFile m_journal{L"classlib-journal"};
};

struct DllCase : TestSupport::NamedRow {
    const wchar_t* initMode;
    bool loads;
    Lines journal;
};

const DllCase kDllCases[] = {
    {"StartUpTrueLoadsAndDetachRunsShutDownOnce", L"true", true, {"dll init", "dll exit"}},
    // Windows follows the failed attach with a detach: still one shut-down.
    {"StartUpFalseFailsTheLoadAfterOneShutDown", L"false", false, {"dll init", "dll exit"}},
    {"StartUpThatThrowsFailsTheLoadAfterOneShutDown", L"throw", false, {"dll init", "dll exit"}},
    {"ClearedRecordSkipsTheShutDownOnDetach", L"clear", true, {"dll init"}},
};

// EntryPathTest does not derive from testing::Test, so it can be joined to a parameterised fixture
// here and to a plain one further down without a second Test base.
class DllEntryPath : public EntryPathTest, public testing::TestWithParam<DllCase> {};

TEST_P(DllEntryPath, RunsStartUpAndShutDownAsTheRecordSays)
{
    ::SetEnvironmentVariableW(kInitVariable, GetParam().initMode);
    HMODULE dll = ::LoadLibraryW(SiblingPath(L"classlib_test_app.dll").c_str());
    EXPECT_EQ(GetParam().loads, dll != nullptr);
    // The detach writes "dll exit", so the DLL must be freed before the journal is read. After a
    // failed load there is no handle to free.
    if (dll)
        ::FreeLibrary(dll);
    EXPECT_EQ(GetParam().journal, m_journal.ReadLines());
}

INSTANTIATE_TEST_SUITE_P(AppEntryPoints, DllEntryPath, testing::ValuesIn(kDllCases), TestSupport::RowName());

struct ProgramCase : TestSupport::NamedRow {
    const wchar_t* mode;
    DWORD exitCode;
    Lines journal;
};

const ProgramCase kProgramCases[] = {
    {"NoMainWindowEndsRightAfterStartUp", L"true", 7, {"program init", "program run", "program exit"}},
    {"FailedStartUpSkipsRunAndEndsWithShutDownCode", L"false", 9, {"program init", "program exit"}},
    {"MainWindowRunsTheLoopUntilQuit", L"main-window", 5, {"program init", "program run", "program exit"}},
    {"LoadedDllIsShutDownOnceAtProcessExit",
     L"load-dll",
     7,
     {"program init", "dll init", "program run", "program exit", "dll exit"}},
};

class ProgramEntryPath : public EntryPathTest, public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramEntryPath, RunsTheSequenceAndReturnsTheExitCode)
{
    // The DLL path is passed in every row, but only the "load-dll" journal expects lines from the
    // DLL.
    EXPECT_EQ(GetParam().exitCode,
              TestSupport::RunChildScenario(SiblingPath(L"classlib_test_program.exe"), GetParam().mode,
                                            {SiblingPath(L"classlib_test_app.dll")})
                  .exitCode);
    EXPECT_EQ(GetParam().journal, m_journal.ReadLines());
}

INSTANTIATE_TEST_SUITE_P(AppEntryPoints, ProgramEntryPath, testing::ValuesIn(kProgramCases), TestSupport::RowName());

class ProgramScenario : public EntryPathTest, public testing::Test {};

// A misspelt scenario is reported, not run as some other start-up.
TEST_F(ProgramScenario, UnknownScenarioIsReportedAndStartsNothing)
{
    const std::wstring program = SiblingPath(L"classlib_test_program.exe");
    EXPECT_TRUE(
        TestSupport::ThrowsWithText<std::runtime_error>([&] { TestSupport::RunChildScenario(program, L"ture"); },
                                                        "unknown scenario ture in " + Util::WideToUtf8(program)));
    // An empty journal shows that not even "program init" was reached.
    EXPECT_EQ(Lines{}, m_journal.ReadLines());
}

}  // namespace
