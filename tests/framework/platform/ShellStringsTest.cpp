/*
 * Checks the text forms of known folders and class identifiers: a real folder, an unknown one that
 * gives an empty text, and a braced CLSID.
 */
#include "platform/ShellStrings.h"

#include <gtest/gtest.h>

#include <knownfolders.h>

namespace {

// {7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}
TEST(ShellStrings, KnownFolderOfProgramFilesX86)
{
    wchar_t expected[MAX_PATH] = {};
    // An undefined variable stays in the text unexpanded, and the comparison below then fails.
    ASSERT_NE(0u, ::ExpandEnvironmentStringsW(L"%ProgramFiles(x86)%", expected, MAX_PATH));
    EXPECT_EQ(expected, Util::GetKnownFolder(FOLDERID_ProgramFilesX86));
}

TEST(ShellStrings, UnknownFolderIsEmpty)
{
    const GUID unknown = {0x1f2e3d4c, 0x5b6a, 0x4978, {0x86, 0x95, 0xa4, 0xb3, 0xc2, 0xd1, 0xe0, 0xf0}};
    EXPECT_EQ(L"", Util::GetKnownFolder(unknown));
}

TEST(ShellStrings, ClassIdentifierInBracedUpperCaseForm)
{
    const CLSID clsid = {0xF1F69322, 0x008F, 0x4895, {0xB2, 0xBF, 0xAD, 0x19, 0x42, 0x19, 0x82, 0x5A}};
    EXPECT_EQ(L"{F1F69322-008F-4895-B2BF-AD194219825A}", Util::GetCLSIDString(clsid));
}

}  // namespace
