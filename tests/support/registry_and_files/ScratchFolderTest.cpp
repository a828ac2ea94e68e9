#include "ScratchFolder.h"

#include "base/AutoCloseHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A test that leaves a file open (an upload worker still reading its dump) leaves its
// folder behind; the next test of the same process and name still gets a folder.
TEST(ScratchFolder, AFolderLeftWithAnOpenFileDoesNotKeepTheNextOfItsNameFromStarting)
{
    std::wstring heldPath;
    std::wstring heldFile;
    Util::AutoCloseFileHandle held;
    {
        const TestSupport::ScratchFolder first(L"ScratchFolderTest");
        heldPath = first.Path();
        heldFile = first.WriteFile(L"open.dmp", "held");
        held.Reset(
            ::CreateFileW(heldFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.IsValid());
    }
    ASSERT_TRUE(IsFolder(heldPath)) << "the open file should have kept its folder";

    {
        const TestSupport::ScratchFolder second(L"ScratchFolderTest");
        EXPECT_NE(heldPath, second.Path());
        EXPECT_TRUE(IsFolder(second.Path()));
    }

    held.Reset();
    ::DeleteFileW(heldFile.c_str());
    ::RemoveDirectoryW(heldPath.c_str());
}

}  // namespace
