#include "base/AutoFreeLibrary.h"
#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Util::GetFileVersionBlock;
using Util::GetFixedFileInfo;

// Built from VersionedLibrary.rc next to this program: file version 1.2.3.4, product
// version 5.6.7.8.
std::wstring VersionedLibraryPath()
{
    const std::wstring self = Util::GetModulePathName(nullptr);
    return self.substr(0, self.find_last_of(L'\\') + 1) + L"VersionedLibrary.dll";
}

void ExpectTestLibraryVersion(const VS_FIXEDFILEINFO& info)
{
    EXPECT_EQ(0xFEEF04BDu, info.dwSignature);
    EXPECT_EQ(0x00010002u, info.dwFileVersionMS);
    EXPECT_EQ(0x00030004u, info.dwFileVersionLS);
    EXPECT_EQ(0x00050006u, info.dwProductVersionMS);
    EXPECT_EQ(0x00070008u, info.dwProductVersionLS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), info.dwFileType);
}

TEST(FileVersion, FixedInfoOfAFileWithAVersionResource)
{
    ExpectTestLibraryVersion(GetFixedFileInfo(GetFileVersionBlock(VersionedLibraryPath())));
}

TEST(FileVersion, BlockOfALoadedModuleIsThatOfItsFile)
{
    Cmn::AutoFreeLibrary library(::LoadLibraryW(VersionedLibraryPath().c_str()));
    ASSERT_TRUE(library.IsValid());
    const auto block = GetFileVersionBlock(library.Get());
    EXPECT_EQ(GetFileVersionBlock(VersionedLibraryPath()), block);
    ExpectTestLibraryVersion(GetFixedFileInfo(block));
}

// The module's file version, not its product version; null is no module, where the
// blocks take null for the executable.
TEST(FileVersion, ModuleVersionTextIsItsFileVersionAndEmptyWithoutAModule)
{
    Cmn::AutoFreeLibrary library(::LoadLibraryW(VersionedLibraryPath().c_str()));
    ASSERT_TRUE(library.IsValid());
    EXPECT_EQ(L"1.2.3.4", Util::GetModuleVersionText(library.Get()));
    EXPECT_EQ(L"", Util::GetModuleVersionText(nullptr));
}

TEST(FileVersion, EmptyNameIsABrokenPrecondition)
{
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([] { GetFileVersionBlock(std::wstring()); },
                                                                "!fullFilename.empty()"));
}

// The size query names the failure; the error text is that of the code it left, which
// for a file without version resources is "resource not found" (1812 or 1813,
// depending on the system).
TEST(FileVersion, FileWithoutVersionResourcesFailsTheSizeQuery)
{
    // This test program has no version resource; the system's own answer gives the code.
    DWORD handle = 0;
    ASSERT_EQ(0u, ::GetFileVersionInfoSizeW(Util::GetModulePathName(nullptr).c_str(), &handle));
    const DWORD code = ::GetLastError();
    ASSERT_TRUE(code == ERROR_RESOURCE_DATA_NOT_FOUND || code == ERROR_RESOURCE_TYPE_NOT_FOUND) << code;
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [] { GetFileVersionBlock(nullptr); }, Util::FormatErrorText(L"GetFileVersionInfoSize failed", code),
        HRESULT_FROM_WIN32(code)));
}

TEST(FileVersion, MissingFileFailsTheSizeQueryWithFileNotFound)
{
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [] { GetFileVersionBlock(Util::GetTempFolder() + L"no such file.dll"); },
        Util::FormatErrorText(L"GetFileVersionInfoSize failed", ERROR_FILE_NOT_FOUND)));
}

// A version block made by hand: the root record "VS_VERSION_INFO" with `valueBytes` of
// fixed record (its signature as given), and the length field the whole block claims.
std::vector<BYTE> HandMadeBlock(WORD valueBytes, DWORD signature, WORD claimedLength)
{
    const wchar_t key[] = L"VS_VERSION_INFO";
    const std::size_t valueOffset = (3 * sizeof(WORD) + sizeof key + 3) & ~std::size_t(3);
    std::vector<BYTE> block(valueOffset + sizeof(VS_FIXEDFILEINFO), 0);
    const WORD header[] = {claimedLength, valueBytes, 0};
    std::memcpy(block.data(), header, sizeof header);
    std::memcpy(block.data() + sizeof header, key, sizeof key);
    std::memcpy(block.data() + valueOffset, &signature, sizeof signature);
    block.resize(valueOffset + valueBytes);
    return block;
}

struct ForeignBlockCase : TestSupport::NamedRow {
    std::vector<BYTE> block;
};

class ForeignVersionBlock : public testing::TestWithParam<ForeignBlockCase> {};

// Blocks that are no file's version information give the query's error, never a copy of
// bytes past the block's end.
TEST_P(ForeignVersionBlock, IsRefusedAsInvalidData)
{
    const std::vector<BYTE>& block = GetParam().block;
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [&] { GetFixedFileInfo(block); }, Util::FormatErrorText(L"VerQueryValue failed", ERROR_INVALID_DATA),
        HRESULT_FROM_WIN32(ERROR_INVALID_DATA)));
}

const WORD kWholeLength = 40 + sizeof(VS_FIXEDFILEINFO);

INSTANTIATE_TEST_SUITE_P(
    FileVersion, ForeignVersionBlock,
    testing::Values(ForeignBlockCase{"Empty", {}},
                    ForeignBlockCase{"ShorterThanItsLengthField",
                                     HandMadeBlock(sizeof(VS_FIXEDFILEINFO), VS_FFI_SIGNATURE, 4000)},
                    ForeignBlockCase{"ShortFixedRecord", HandMadeBlock(8, VS_FFI_SIGNATURE, 48)},
                    ForeignBlockCase{"ForeignSignature",
                                     HandMadeBlock(sizeof(VS_FIXEDFILEINFO), 0x12345678, kWholeLength)}),
    TestSupport::RowName());

// The hand-made block itself is sound: with a full record and the signature it reads.
TEST(FileVersion, HandMadeBlockWithTheSignatureReads)
{
    const VS_FIXEDFILEINFO info =
        GetFixedFileInfo(HandMadeBlock(sizeof(VS_FIXEDFILEINFO), VS_FFI_SIGNATURE, kWholeLength));
    EXPECT_EQ(VS_FFI_SIGNATURE, info.dwSignature);
}

struct VersionTextCase {
    WORD major, minor, build, revision;
    const wchar_t* text;
};

TEST(FileVersion, VersionTextLeavesOutTrailingZeroBuildAndRevision)
{
    const VersionTextCase cases[] = {
        {11, 0, 25, 0, L"11.0.25"},
        {11, 0, 0, 0, L"11.0"},
        {11, 0, 0, 3, L"11.0.0.3"},
        {11, 0, 25, 3, L"11.0.25.3"},
        {65535, 65535, 65535, 65535, L"65535.65535.65535.65535"},
    };
    for (const VersionTextCase& row : cases) {
        VS_FIXEDFILEINFO info = {};
        info.dwFileVersionMS = MAKELONG(row.minor, row.major);
        info.dwFileVersionLS = MAKELONG(row.revision, row.build);
        // The product version is not the file's version.
        info.dwProductVersionMS = MAKELONG(9, 9);
        EXPECT_EQ(row.text, Util::GetFileVersionText(info));
    }
}

}  // namespace
