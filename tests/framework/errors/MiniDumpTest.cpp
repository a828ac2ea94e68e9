/*
 * Tests the text and files of crash dumps on two levels. The exception description and the
 * start-up wait rule are called directly with table rows. Whatever writes a dump runs in a child
 * process instead: the MiniDumpChild fixture keeps the options in a scratch registry key, hands
 * the key's path to the child and parses the printed lines into a ChildRun, which the tests
 * compare with the files in a scratch folder. Options have to be written before Run, because the
 * child works from that key as soon as it starts.
 */
#include "base/TextConversion.h"
#include "errors/MiniDump.h"
#include "errors/SehExceptionDescription.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/HardwareFaults.h"
#include "support/processes/PlantedLibrary.h"
#include "support/registry_and_files/MiniDumpFile.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <dbghelp.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using TestSupport::FaultDescriptionStart;

using TestSupport::DeliveredFaultCode;

// ---- The exception description ----

struct DescriptionCase : TestSupport::NamedRow {
    DWORD code;
    ULONG_PTR address;
    // Two texts are needed because the address is padded to the pointer width: 16 hex digits in a
    // 64-bit build, 8 in a 32-bit one.
    std::string expected64;
    std::string expected32;
};

// Codes print in lower case without padding, so 0x2 stays 0x2, while addresses print in upper case
// with padding, so 0xABCDEF becomes 0x00ABCDEF in a 32-bit build. A code with no known name reads
// "(unknown)".
const DescriptionCase kDescriptions[] = {
    {"AccessViolation", 0xC0000005, 0x1234,
     "Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\nAddress: 0x0000000000001234",
     "Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\nAddress: 0x00001234"},
    {"SmallCodeWithoutLeadingZeros", 0x2, 0xABCDEF, "Code: 0x2 (ERROR_FILE_NOT_FOUND)\nAddress: 0x0000000000ABCDEF",
     "Code: 0x2 (ERROR_FILE_NOT_FOUND)\nAddress: 0x00ABCDEF"},
    {"LastRowOfTheTable", 0xC00000FD, 0, "Code: 0xc00000fd (EXCEPTION_STACK_OVERFLOW)\nAddress: 0x0000000000000000",
     "Code: 0xc00000fd (EXCEPTION_STACK_OVERFLOW)\nAddress: 0x00000000"},
    {"RuntimeCodeIsUnknown", 0xE06D7363, 0x10, "Code: 0xe06d7363 (unknown)\nAddress: 0x0000000000000010",
     "Code: 0xe06d7363 (unknown)\nAddress: 0x00000010"},
};

class DescribeSehExceptionCase : public testing::TestWithParam<DescriptionCase> {};

TEST_P(DescribeSehExceptionCase, NamesCodeAndAddress)
{
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = GetParam().code;
    record.ExceptionAddress = reinterpret_cast<void*>(GetParam().address);
    CONTEXT context = {};
    EXCEPTION_POINTERS pointers = {&record, &context};
    EXPECT_EQ(sizeof(void*) == 8 ? GetParam().expected64 : GetParam().expected32,
              Util::DescribeSehException(&pointers));
}

INSTANTIATE_TEST_SUITE_P(MiniDump, DescribeSehExceptionCase, testing::ValuesIn(kDescriptions),
                         TestSupport::RowName());

TEST(MiniDump, DescriptionOfNothingIsEmpty)
{
    EXPECT_EQ("", Util::DescribeSehException(nullptr));
    // Pointers that exist but hold no record must also give an empty text, so the record has to be
    // checked before it is read.
    EXCEPTION_POINTERS noRecord = {nullptr, nullptr};
    EXPECT_EQ("", Util::DescribeSehException(&noRecord));
}

struct StartUpCase : TestSupport::NamedRow {
    // Both times are clock ticks, 1000 to the second in the Windows C runtime.
    std::clock_t now;
    std::clock_t loadTime;
    bool waits;
};

// The limit applies to now minus loadTime: 20000 - 5001 = 14999 ticks is still 14 whole seconds
// and waits, while 15000 - 0 is 15 and does not.
const StartUpCase kStartUp[] = {
    {"AtLoad", 0, 0, true},
    {"JustUnderFifteenSeconds", 14999, 0, true},
    {"FifteenSeconds", 15000, 0, false},
    {"CountsFromTheLoadTime", 20000, 5001, true},
    {"LongAfterLoad", 600000, 1000, false},
};

class DumpWaitsForStartUpCase : public testing::TestWithParam<StartUpCase> {};

TEST_P(DumpWaitsForStartUpCase, WaitsOnlyInTheFirstFifteenWholeSeconds)
{
    EXPECT_EQ(GetParam().waits, Util::DumpWaitsForStartUp(GetParam().now, GetParam().loadTime));
}

INSTANTIATE_TEST_SUITE_P(MiniDump, DumpWaitsForStartUpCase, testing::ValuesIn(kStartUp), TestSupport::RowName());

// ---- Dumps written by a child process ----

struct DumpCall {
    std::wstring message;
    std::string text;
    // Empty when dumps are off or the file could not be created; a later error in the same process
    // gets the path of the earlier dump.
    std::wstring path;
};

// What one child printed, sorted by key. Fields whose line the scenario does not print stay empty.
struct ChildRun {
    DWORD exitCode = 0;
    std::vector<DumpCall> calls;
    // The child's process id in decimal, which is part of its dump file names.
    std::string process;
    // The return value of WriteMiniDump as text, printed only by the "no-pointers" scenario.
    std::string result;
    std::string waits;  // the waits the dump asked for
    // The unparsed output, shown when a check fails and searched where a parsed field cannot tell
    // a missing line from an empty value.
    std::string output;
};

class MiniDumpChild : public testing::Test {
protected:

    MiniDumpChild()
        : m_options(HKEY_CURRENT_USER, TestSupport::PerProcessName(L"Software\\VantrelTests\\MiniDump")),
          m_folder(L"minidump-tests")
    {
    }

    // Call before Run. Without this value the dump goes to the temporary folder.
    void SetDumpFolder(const std::wstring& folder) { m_options.WriteString(L"MiniDumpPath", folder); }

    // Runs the child next to the test program, or the given copy of it in the given
    // current folder.
    ChildRun Run(const char* scenario, const std::wstring& program = TestSupport::SiblingPath(L"minidump_child.exe"),
                 const std::wstring& currentFolder = {}, DWORD timeLimitMs = TestSupport::kChildTimeLimitMs)
    {
        // The child accepts exactly one argument after the scenario name, the path of the options
        // key, and exits with 1 otherwise.
        const auto process = TestSupport::RunChildScenario(program, Util::AnsiToWide(scenario), {m_options.Path()},
                                                           currentFolder, timeLimitMs);
        ChildRun run;
        run.exitCode = process.exitCode;
        run.output = process.output;
        // A "message" line opens a new call, and the "text" and "path" lines after it fill in that
        // call, so the order in which the child prints them matters.
        for (const std::string& line : TestSupport::SplitLines(process.output)) {
            // Splits at the first equals sign only, so a value that contains another one stays
            // whole.
            const auto equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            const std::string value = line.substr(equals + 1);
            if (key == "message") {
                run.calls.push_back(DumpCall{Util::Utf8ToWide(value), "", L""});
            } else if (key == "text" && !run.calls.empty()) {
                // The check for an existing call above matters: back() on an empty vector is
                // undefined, so a stray line before the first message is dropped.
                run.calls.back().text = TestSupport::UnescapeLineBreaks(value);
            } else if (key == "path" && !run.calls.empty()) {
                run.calls.back().path = Util::Utf8ToWide(value);
            } else if (key == "process") {
                run.process = value;
            } else if (key == "result") {
                run.result = value;
            } else if (key == "waits") {
                run.waits = value;
            }
        }
        return run;
    }

    // The text before the address line of an access violation on this platform.
    TestSupport::ScratchRegistryKey m_options;
    TestSupport::ScratchFolder m_folder;
};

TEST_F(MiniDumpChild, DisabledDumpStillDescribesTheException)
{
    // The folder is set although dumps are off, so a file written in spite of the switch would
    // land where the last check looks.
    SetDumpFolder(m_folder.Path());
    const ChildRun run = Run("disabled");
    ASSERT_EQ(0u, run.exitCode) << run.output;
    ASSERT_EQ(1u, run.calls.size()) << run.output;
    // Position 0 means the text starts with the expected part; the address after it varies and is
    // not compared.
    EXPECT_EQ(0u, run.calls[0].text.find(FaultDescriptionStart(EXCEPTION_ACCESS_VIOLATION, "\n")))
        << run.calls[0].text;
    EXPECT_EQ(L"", run.calls[0].message);
    EXPECT_EQ(L"", run.calls[0].path);
    EXPECT_TRUE(TestSupport::MiniDumpFilesIn(m_folder.Path()).empty()) << "no dump file is written";
}

struct FolderForm : TestSupport::NamedRow {
    const wchar_t* suffix;
};

// WithParamInterface adds only the parameter, as the fixture already derives from testing::Test
// and TestWithParam would bring in a second copy of it.
class MiniDumpFolderForm : public MiniDumpChild, public testing::WithParamInterface<FolderForm> {};

TEST_P(MiniDumpFolderForm, FirstErrorWritesTheDumpAndLaterOnesReferToIt)
{
    SetDumpFolder(m_folder.Path() + GetParam().suffix);
    const ChildRun run = Run("twice");
    ASSERT_EQ(0u, run.exitCode) << run.output;
    ASSERT_EQ(2u, run.calls.size()) << run.output;

    const std::wstring& dump = run.calls[0].path;
    // The folder is literal text inside a pattern, so its special characters are escaped first:
    // C:\T.1 becomes C:\\T\.1. For process 42 the pattern then accepts
    // C:\T.1\minidump_child.exe.42.7.dmp. It allows a single backslash before the file name, so a
    // folder given with a trailing backslash must not end up with two.
    const std::wregex expectedName(
        std::regex_replace(m_folder.Path(), std::wregex(LR"([\\.()\[\]{}^$+*?|])"), L"\\$&") +
        L"\\\\minidump_child\\.exe\\." + Util::AnsiToWide(run.process) + L"\\.[0-9]+\\.dmp");
    EXPECT_TRUE(std::regex_match(dump, expectedName)) << Util::WideToUtf8(dump);
    EXPECT_EQ(L"Saved dump file to " + dump, run.calls[0].message);

    const TestSupport::MiniDumpSummary summary = TestSupport::ReadMiniDump(dump);
    EXPECT_TRUE(summary.isMiniDump);
    EXPECT_TRUE(summary.hasException);
    // Compared with the code this platform delivers for the fault, which can differ from the
    // Windows constant under emulation.
    EXPECT_EQ(DeliveredFaultCode(EXCEPTION_ACCESS_VIOLATION), summary.exceptionCode);

    // The second error writes no file but still returns the first dump's path, and its text
    // describes its own exception.
    EXPECT_EQ(L"A MiniDump has already been written by this process to " + dump, run.calls[1].message);
    EXPECT_EQ(dump, run.calls[1].path);
    EXPECT_EQ(0u, run.calls[1].text.find(FaultDescriptionStart(EXCEPTION_ACCESS_VIOLATION, "\n")));
}

const FolderForm kFolderForms[] = {
    {"FolderWithoutTrailingBackslash", L""},
    {"FolderWithTrailingBackslash", L"\\"},
};

INSTANTIATE_TEST_SUITE_P(MiniDump, MiniDumpFolderForm, testing::ValuesIn(kFolderForms), TestSupport::RowName());

TEST_F(MiniDumpChild, FailedFirstAttemptStillCountsAsTheProcessDump)
{
    // This folder is never created, so creating the file fails with error 3, ERROR_PATH_NOT_FOUND.
    const std::wstring missing = m_folder.Path() + L"\\missing";
    SetDumpFolder(missing);
    const ChildRun run = Run("twice");
    ASSERT_EQ(2u, run.calls.size()) << run.output;
    // Ends before the last number of the file name, which the test does not know; hence the
    // comparison as a prefix.
    const std::wstring expectedPrefix = L"MiniDump failed - Failed to create dump file (Error 3) " + missing +
                                        L"\\minidump_child.exe." + Util::AnsiToWide(run.process) + L".";
    EXPECT_EQ(0u, run.calls[0].message.find(expectedPrefix)) << Util::WideToUtf8(run.calls[0].message);
    EXPECT_EQ(L"", run.calls[0].path);
    // Nothing follows "to " because the failed attempt left no path, yet the attempt still keeps
    // the second error from trying again.
    EXPECT_EQ(L"A MiniDump has already been written by this process to ", run.calls[1].message);
    EXPECT_EQ(L"", run.calls[1].path);
}

TEST_F(MiniDumpChild, ForcedDumpWritesAnotherFileAndBecomesTheLastDump)
{
    SetDumpFolder(m_folder.Path());
    const ChildRun run = Run("forced-on-other-thread");
    ASSERT_EQ(3u, run.calls.size()) << run.output;
    const std::wstring& first = run.calls[0].path;
    const std::wstring& forced = run.calls[1].path;
    // Both names hold the same process id, so only the last number can tell them apart.
    EXPECT_NE(first, forced) << "another thread, another file";
    EXPECT_EQ(L"Saved dump file to " + forced, run.calls[1].message);
    EXPECT_TRUE(TestSupport::ReadMiniDump(first).isMiniDump);
    EXPECT_TRUE(TestSupport::ReadMiniDump(forced).isMiniDump);
    // The third call is not forced, so it writes nothing and names the most recent dump, not the
    // first.
    EXPECT_EQ(L"A MiniDump has already been written by this process to " + forced, run.calls[2].message);
}

TEST_F(MiniDumpChild, DumpWithoutExceptionPointersHasNoExceptionStream)
{
    SetDumpFolder(m_folder.Path());
    const ChildRun run = Run("no-pointers");
    ASSERT_EQ(1u, run.calls.size()) << run.output;
    // The child passes 7 as the result to hand back and a null exception pointer; the dump is
    // written all the same.
    EXPECT_EQ("7", run.result) << "the caller's result comes back unchanged";
    EXPECT_EQ("", run.calls[0].text);
    EXPECT_EQ(L"Saved dump file to " + run.calls[0].path, run.calls[0].message);
    const TestSupport::MiniDumpSummary summary = TestSupport::ReadMiniDump(run.calls[0].path);
    EXPECT_TRUE(summary.isMiniDump);
    EXPECT_FALSE(summary.hasException);
}

// Points TMP, where the system looks for the temporary folder first, at `folder` for the
// children started while it lives, and puts the old value back after.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const std::wstring& folder)
    {
        wchar_t previous[MAX_PATH];
        const DWORD length = ::GetEnvironmentVariableW(L"TMP", previous, MAX_PATH);
        // Zero means TMP is unset or empty, and MAX_PATH or more means the value did not fit, so
        // the buffer is used only between the two.
        if (length > 0 && length < MAX_PATH)
            m_previous = previous;
        ::SetEnvironmentVariableW(L"TMP", folder.c_str());
    }
    // A null value deletes the variable, which brings back the state of a TMP that was not set.
    ~TemporaryFolderOverride() { ::SetEnvironmentVariableW(L"TMP", m_previous ? m_previous->c_str() : nullptr); }
    // A copy would restore TMP a second time, possibly while another override is in force.
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    std::optional<std::wstring> m_previous;
};

TEST_F(MiniDumpChild, WithoutAFolderOptionTheDumpGoesToTheTemporaryFolder)
{
    // Has to outlive the Run below, because the child inherits the environment as it is when the
    // process starts.
    const TemporaryFolderOverride temporaryFolder(m_folder.Path());
    const ChildRun run = Run("once");
    ASSERT_EQ(1u, run.calls.size()) << run.output;
    const std::wstring expectedStart =
        m_folder.Path() + L"\\minidump_child.exe." + Util::AnsiToWide(run.process) + L".";
    EXPECT_EQ(0u, run.calls[0].path.find(expectedStart)) << Util::WideToUtf8(run.calls[0].path);
    EXPECT_EQ(L"Saved dump file to " + run.calls[0].path, run.calls[0].message);
    EXPECT_EQ(1u, TestSupport::MiniDumpFilesIn(m_folder.Path()).size());
}

struct DumpTypeCase : TestSupport::NamedRow {
    std::optional<DWORD> fullMemoryOption;  // "WriteFullMiniDump"; not set when empty
    bool fullMemory;
};

// An option that was never written and an option written as 0 are separate rows, since the first
// tests the default and the second the stored value.
const DumpTypeCase kDumpTypes[] = {
    {"NormalByDefault", std::nullopt, false},
    {"NormalWhenSwitchedOff", 0, false},
    {"FullMemoryWhenSwitchedOn", 1, true},
};

class MiniDumpType : public MiniDumpChild, public testing::WithParamInterface<DumpTypeCase> {};

TEST_P(MiniDumpType, HeaderRecordsTheTypeTheOptionChose)
{
    SetDumpFolder(m_folder.Path());
    if (GetParam().fullMemoryOption)
        m_options.WriteDWORD(L"WriteFullMiniDump", *GetParam().fullMemoryOption);
    // A full-memory dump of the child takes half a minute alone here, and more than two
    // minutes while other tests and the next build run beside it.
    const ChildRun run = Run("once", TestSupport::SiblingPath(L"minidump_child.exe"), {}, 240000);
    ASSERT_EQ(1u, run.calls.size()) << run.output;
    const TestSupport::MiniDumpSummary summary = TestSupport::ReadMiniDump(run.calls[0].path);
    ASSERT_TRUE(summary.isMiniDump) << Util::WideToUtf8(run.calls[0].message);
    // The header's flags are a set of bits, so only the full-memory bit is compared and others may
    // be present.
    EXPECT_EQ(GetParam().fullMemory, (summary.flags & MiniDumpWithFullMemory) != 0)
        << "flags 0x" << std::hex << summary.flags;
}

INSTANTIATE_TEST_SUITE_P(MiniDump, MiniDumpType, testing::ValuesIn(kDumpTypes), TestSupport::RowName());

struct StartUpWaitCase : TestSupport::NamedRow {
    const char* scenario;
    // Milliseconds as the child prints them, separated by commas; an empty text means that no wait
    // was asked for.
    const char* waits;  // the child notes its waits instead of waiting
};

const StartUpWaitCase kStartUpWaits[] = {
    {"RightAfterLoad", "once", "3000"},
    // The child's C runtime clock runs 20 seconds ahead of the time it loaded at.
    {"LongAfterLoad", "once-long-after-load", ""},
};

class MiniDumpStartUpWait : public MiniDumpChild, public testing::WithParamInterface<StartUpWaitCase> {};

TEST_P(MiniDumpStartUpWait, DumpWaitsThreeSecondsOnlyInTheFirstFifteenSecondsAfterLoad)
{
    SetDumpFolder(m_folder.Path());
    const ChildRun run = Run(GetParam().scenario);
    ASSERT_EQ(1u, run.calls.size()) << run.output;
    EXPECT_EQ(L"Saved dump file to " + run.calls[0].path, run.calls[0].message);
    // Without this check a child that never printed its waits would pass the row that expects
    // none, as run.waits is empty in both cases.
    EXPECT_NE(std::string::npos, run.output.find("\nwaits=")) << run.output;
    EXPECT_EQ(GetParam().waits, run.waits);
}

INSTANTIATE_TEST_SUITE_P(MiniDump, MiniDumpStartUpWait, testing::ValuesIn(kStartUpWaits), TestSupport::RowName());

// The debug-help library runs inside a crashing process: copies beside the program and in
// the current folder are passed over for the system's own.
TEST_F(MiniDumpChild, DebugHelpLibraryComesFromTheSystemFolderOnly)
{
    SetDumpFolder(m_folder.Path());
    const TestSupport::PlantedLibrary planted(TestSupport::PerProcessName(L"planted-dbghelp"));
    const TestSupport::ScratchFolder programFolder(L"minidump-program");
    const TestSupport::ScratchFolder currentFolder(L"minidump-current");
    // The program is copied so that a planted library can sit right beside it without touching the
    // folder of the real test programs.
    programFolder.CopyIn(TestSupport::SiblingPath(L"minidump_child.exe"), L"minidump_child.exe");
    planted.PlantAt(programFolder.File(L"DBGHELP.DLL"));
    planted.PlantAt(currentFolder.File(L"DBGHELP.DLL"));

    // A load by bare name would look in the program's folder before the system's, so the planted
    // copy would be found there first.
    const ChildRun run = Run("no-pointers", programFolder.File(L"minidump_child.exe"), currentFolder.Path());
    ASSERT_EQ(1u, run.calls.size()) << run.output;
    EXPECT_EQ(L"Saved dump file to " + run.calls[0].path, run.calls[0].message);
    // A readable dump shows that a debug-help library really was loaded and used; otherwise an
    // empty list of loads would prove little.
    EXPECT_TRUE(TestSupport::ReadMiniDump(run.calls[0].path).isMiniDump);
    EXPECT_THAT(planted.Loads(), testing::IsEmpty());
}

}  // namespace
