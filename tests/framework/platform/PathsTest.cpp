#include "base/AutoFreeLibrary.h"
#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "base/ModuleLoaderPath.h"
#include "base/TextConversion.h"
#include "platform/Paths.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/checks/RandomInput.h"
#include "support/registry_and_files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using Util::CombinePath;
using Util::GetLongPath;
using Util::GetModulePathName;
using Util::GetPathLeaf;

// GetShortPathNameW returns 0 on failure and the needed size if the buffer is too small, so only a
// length from 1 to 1023 means the buffer holds the path; otherwise the result is empty.
std::wstring ShortPathOf(const std::wstring& path)
{
    wchar_t buffer[1024] = {};
    const DWORD length = ::GetShortPathNameW(path.c_str(), buffer, 1024);
    return length > 0 && length < 1024 ? buffer : L"";
}

// The test library sits next to this program.
std::wstring VersionedLibraryPath()
{
    // The + 1 keeps the backslash: "C:\bin\platform_tests.exe" is cut to "C:\bin\" before the
    // library's name is added.
    const std::wstring self = GetModulePathName(nullptr);
    return self.substr(0, self.find_last_of(L'\\') + 1) + L"VersionedLibrary.dll";
}

class PathsTest : public testing::Test {
protected:
    // The long name with spaces does not fit the 8.3 form, so its short form differs where the
    // volume creates such names.
    TestSupport::ScratchFolder m_folder{L"Vantrel Paths Test Folder With A Long Name"};
};

TEST_F(PathsTest, ModulePathOfTheProgramIsItsLongPath)
{
    const std::wstring path = GetModulePathName(nullptr);
    EXPECT_EQ(L"platform_tests.exe", GetPathLeaf(path));
    // Expanding the result must change nothing, which shows it was in long form already.
    EXPECT_EQ(path, GetLongPath(path));
}

TEST_F(PathsTest, ModuleLoadedThroughAShortPathIsNamedByItsLongPath)
{
    const std::wstring longPath = m_folder.Path() + L"\\Versioned Library Copy.dll";
    ASSERT_TRUE(::CopyFileW(VersionedLibraryPath().c_str(), longPath.c_str(), FALSE));
    const std::wstring shortPath = ShortPathOf(longPath);
    // On a volume without 8.3 names the short path would equal the long one, and the test would
    // prove nothing.
    ASSERT_NE(std::wstring::npos, shortPath.find(L'~')) << "no 8.3 name: " << shortPath.size();

    // Loaded by the short name on purpose: GetModulePathName has to give the long form whatever
    // name the load used.
    Cmn::AutoFreeLibrary library(::LoadLibraryW(shortPath.c_str()));
    ASSERT_TRUE(library.IsValid());
    EXPECT_EQ(longPath, GetModulePathName(library.Get()));
    EXPECT_EQ(longPath, GetLongPath(shortPath));
}

// The whole path, as the loader holds it: with the "\\?\" prefix it was loaded by, or
// without it.
std::wstring WithoutExtendedPrefix(const std::wstring& path)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the prefix is four characters long, and "\\?\C:\x" becomes "C:\x".
    return path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path;
}

TEST_F(PathsTest, ModuleBeyond260CharactersIsReadWholeAndItsLongFormRefused)
{
    // The path exceeds MAX_PATH, so the copy and the load below both use the extended-length
    // prefix; `path` itself stays without it for the comparison.
    const std::wstring path = m_folder.CreateFolderBeyondMaxPath() + L"\\Versioned Library Copy.dll";
    ASSERT_TRUE(::CopyFileW(VersionedLibraryPath().c_str(), (L"\\\\?\\" + path).c_str(), FALSE));
    Cmn::AutoFreeLibrary library(::LoadLibraryW((L"\\\\?\\" + path).c_str()));
    ASSERT_TRUE(library.IsValid()) << ::GetLastError();

    EXPECT_EQ(path, WithoutExtendedPrefix(Util::GetModuleLoaderPath(library.Get())));
    // Caught by hand because only a fragment of the message is compared, not its whole text.
    try {
        const std::wstring cut = GetModulePathName(library.Get());
        ADD_FAILURE() << "no exception; " << cut.size() << " characters";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("exceeds 260 characters")) << e.what();
    }
}

TEST_F(PathsTest, ExecutableFileNameIsTheProgramsFileName)
{
    EXPECT_EQ(L"platform_tests.exe", Util::GetExecutableFileName());
}

TEST_F(PathsTest, LongFileNameIsTheNameTheFolderHolds)
{
    const std::wstring folder = m_folder.Path() + L"\\Folder With A Long Name";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\File With A Long Name.txt";
    ASSERT_TRUE(::CloseHandle(
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    const std::wstring shortFile = ShortPathOf(file);
    const std::wstring shortFolder = ShortPathOf(folder);
    // Looks at the last component only; a tilde in a folder's name would not show that the file
    // has a short name.
    ASSERT_NE(std::wstring::npos, GetPathLeaf(shortFile).find(L'~')) << "no 8.3 name";

    struct Case {
        const char* name;
        std::wstring path;
        std::wstring expected;
    };
    // The two missing rows look like short names but have nothing on disk to look up, so the last
    // component comes back as given. In the row with the short folder only the file name counts;
    // the folder's form does not matter.
    const Case cases[] = {
        {"long path", file, L"File With A Long Name.txt"},
        {"short file name", shortFile, L"File With A Long Name.txt"},
        {"extended-length path", L"\\\\?\\" + shortFile, L"File With A Long Name.txt"},
        {"short folder, long file name", shortFolder + L"\\File With A Long Name.txt", L"File With A Long Name.txt"},
        {"missing file", folder + L"\\NOSUCH~1.TXT", L"NOSUCH~1.TXT"},
        {"missing folder", m_folder.Path() + L"\\NOSUCH~1\\file.txt", L"file.txt"},
    };
    // The rows share one test, so the row's name is printed to tell which of them failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Util::GetLongFileName(c.path)) << c.name;
}

TEST_F(PathsTest, ModulePathOfAnUnknownModuleThrowsWin32Failure)
{
    // No module is loaded at address 0x10, so the system call fails with ERROR_MOD_NOT_FOUND, and
    // the exception has to carry that code as an HRESULT too.
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [] { GetModulePathName(reinterpret_cast<HMODULE>(static_cast<INT_PTR>(0x10))); },
        Util::FormatErrorText(L"GetModuleFileName failed", ERROR_MOD_NOT_FOUND),
        HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)));
}

// A missing file, a missing folder and an empty path are ordinary input here: the caller gets its
// own text back and no exception.
TEST_F(PathsTest, PathsThatCannotBeExpandedComeBackUnchanged)
{
    const std::wstring missingFile = m_folder.Path() + L"\\no such file.txt";
    const std::wstring missingFolder = m_folder.Path() + L"\\no such folder\\file.txt";
    EXPECT_EQ(missingFile, GetLongPath(missingFile));
    EXPECT_EQ(missingFolder, GetLongPath(missingFolder));
    EXPECT_EQ(L"", GetLongPath(L""));
}

TEST_F(PathsTest, OtherFailuresThrowWithTheErrorCode)
{
    // A wildcard cannot be part of a name, so the system reports error 123, ERROR_INVALID_NAME,
    // which is not treated like a missing file.
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>(
        [] { GetLongPath(L"C:\\windows\\*"); }, "GetLongPath(C:\\windows\\*) failed. Error = 123 ret = 0"));
    // A file search would take these as patterns and could yield the name of some matching file;
    // the call has to refuse them instead.
    for (const wchar_t* wildcard : {L"C:\\windows\\*", L"C:\\windows\\win?.ini", L"C:\\windows\\<"}) {
        EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>(
            [&] { Util::GetLongFileName(wildcard); },
            "GetLongFileName(" + Util::WideToUtf8(wildcard) + ") failed. Error = 123"));
    }
}

TEST_F(PathsTest, LongFormOf260OrMoreCharactersIsRefusedWithItsLength)
{
    // The long form is beyond 260 characters, the short form well below.
    const std::wstring longPath = m_folder.CreateFolderBeyondMaxPath();
    // The prefix lets the system take the overlong path and comes back with the result, so its
    // four characters are removed. An empty result would make substr throw and the test fail.
    const std::wstring shortPath = ShortPathOf(L"\\\\?\\" + longPath).substr(4);
    // Ensures that the input is short enough itself, so only the expanded form can cause the
    // refusal.
    ASSERT_LT(shortPath.size(), 260u);

    // Copying the characters one by one into a narrow string works only while the path is ASCII.
    // The reported length includes the terminating NUL: a long form of 300 characters is reported
    // as 301.
    const std::string expected =
        "The long path name of '" + std::string(shortPath.begin(), shortPath.end()) +
        "' exceeds 260 characters and cannot be opened. Length = " + std::to_string(longPath.size() + 1);
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { GetLongPath(shortPath); }, expected));
}

struct PathCase : TestSupport::NamedRow {
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* expected;
};

// A trailing separator and a bare root are separate cases: "C:\Program Files\Host\" gives ".",
// while "C:\" gives an empty text.
const PathCase kLeaves[] = {
    {"ExecutablePath", L"C:\\Program Files\\Host\\iexplore.exe", nullptr, L"iexplore.exe"},
    {"ForwardSlashes", L"C:/Program Files/Host/iexplore.exe", nullptr, L"iexplore.exe"},
    {"BareName", L"iexplore.exe", nullptr, L"iexplore.exe"},
    {"TrailingSeparatorGivesDot", L"C:\\Program Files\\Host\\", nullptr, L"."},
    {"NetworkPath", L"\\\\server\\share\\tool.exe", nullptr, L"tool.exe"},
    {"RootAloneHasNoLeaf", L"C:\\", nullptr, L""},
    {"Empty", L"", nullptr, L""},
};

class PathLeafTable : public testing::TestWithParam<PathCase> {};

TEST_P(PathLeafTable, IsTheLastComponent)
{
    EXPECT_EQ(GetParam().expected, GetPathLeaf(GetParam().first));
}

INSTANTIATE_TEST_SUITE_P(Paths, PathLeafTable, testing::ValuesIn(kLeaves), TestSupport::RowName());

// The framework takes paths apart by hand; the standard filesystem path class is the rule.
// Random paths of drive letters, colons, separators of both kinds, dots, a wildcard and
// letters, which make drives, network roots, runs of separators and trailing ones.
TEST(PathParts, LeafAndParentAreThoseOfTheFilesystemPathClass)
{
    const std::vector<wchar_t> kUnits = {L'C', L':', L'\\', L'/', L'.', L'?', L'a', L'b'};
    TestSupport::RandomInput random;
    for (int round = 0; round < 20000; ++round) {
        std::wstring path;
        const std::size_t length = random.Below(12);
        for (std::size_t k = 0; k < length; ++k)
            path += random.Pick(kUnits);
        const std::filesystem::path reference(path);
        const std::wstring leaf =
            !reference.has_filename() && reference.has_relative_path() ? L"." : reference.filename().wstring();
        ASSERT_EQ(leaf, GetPathLeaf(path)) << Util::WideToUtf8(path);
        ASSERT_EQ(reference.parent_path().wstring(), Util::GetParentFolder(path)) << Util::WideToUtf8(path);
    }
}

// A separator is added only where neither side brings one. "C:" gets none, since "C:\tablinx.dmp"
// would name the root and not the drive's current folder. An empty side leaves the other as it is.
const PathCase kCombinations[] = {
    {"InsertsASeparator", L"C:\\Temp", L"tablinx.dmp", L"C:\\Temp\\tablinx.dmp"},
    {"KeepsTheFoldersSeparator", L"C:\\Temp\\", L"tablinx.dmp", L"C:\\Temp\\tablinx.dmp"},
    {"KeepsAForwardSlash", L"C:/Temp/", L"tablinx.dmp", L"C:/Temp/tablinx.dmp"},
    {"NameWithLeadingSeparator", L"C:\\Temp", L"\\tablinx.dmp", L"C:\\Temp\\tablinx.dmp"},
    {"DriveRelative", L"C:", L"tablinx.dmp", L"C:tablinx.dmp"},
    {"EmptyFolder", L"", L"tablinx.dmp", L"tablinx.dmp"},
    {"EmptyName", L"C:\\Temp", L"", L"C:\\Temp"},
};

class CombinePathTable : public testing::TestWithParam<PathCase> {};

TEST_P(CombinePathTable, JoinsFolderAndName)
{
    EXPECT_EQ(GetParam().expected, CombinePath(GetParam().first, GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(Paths, CombinePathTable, testing::ValuesIn(kCombinations), TestSupport::RowName());

TEST(TempFolder, EndsInABackslash)
{
    const std::wstring folder = Util::GetTempFolder();
    // back() must not be called on an empty string, so this has to stop the test.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
}

// The system looks at TMP first when asked for the temporary folder. A value of 303 characters is
// beyond MAX_PATH, and the helper then gives its preset; the small "c" tells that from a cut copy
// of TMP.
TEST(TempFolder, IsThePresetWhenTheSystemCannotDeliverIt)
{
    wchar_t saved[4096] = {};
    // 0 means that TMP is not set; it is then removed again below, since a null value deletes the
    // variable.
    const DWORD savedLength = ::GetEnvironmentVariableW(L"TMP", saved, 4096);
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
    ::SetEnvironmentVariableW(L"TMP", tooLong.c_str());
    // Fetched while TMP is overlong and compared after TMP is restored, so the rest of the process
    // sees the old value again.
    const std::wstring folder = Util::GetTempFolder();
    ::SetEnvironmentVariableW(L"TMP", savedLength ? saved : nullptr);
    EXPECT_EQ(L"c:\\", folder);
}

}  // namespace
