#include "base/TextConversion.h"
#include "identity/WindowsDescription.h"
#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using VtUI::DescribeWindows;
using VtUI::GetWindows10UpdateName;

constexpr BYTE kWorkstation = VER_NT_WORKSTATION;
constexpr BYTE kServer = VER_NT_SERVER;
constexpr WORD kNoArchitecture = 0xFFFF;

struct SystemCase : TestSupport::NamedRow {
    DWORD major;
    DWORD minor;
    DWORD build;
    BYTE productType;
    WORD architecture;
    const char* servicePack;
    const wchar_t* expected;
};

const SystemCase kSystems[] = {
    {"Windows2000", 5, 0, 2195, kServer, PROCESSOR_ARCHITECTURE_INTEL, "", L"Windows 2000 x86"},
    {"XPWithServicePack", 5, 1, 2600, kWorkstation, PROCESSOR_ARCHITECTURE_INTEL, "Service Pack 3",
     L"Windows XP x86 (Service Pack 3)"},
    {"Server2003", 5, 2, 3790, kServer, PROCESSOR_ARCHITECTURE_IA64, "", L"Windows Server 2003 IA64"},
    {"UnknownMinorOf5", 5, 7, 0, kWorkstation, PROCESSOR_ARCHITECTURE_INTEL, "", L"Windows 5.7 x86"},
    {"Vista", 6, 0, 6002, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "", L"Windows Vista x64"},
    {"Server2008", 6, 0, 6002, kServer, PROCESSOR_ARCHITECTURE_AMD64, "", L"Windows Server 2008 x64"},
    {"Windows7ServicePack1", 6, 1, 7601, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "Service Pack 1",
     L"Windows 7 x64 (Service Pack 1)"},
    {"Server2008R2", 6, 1, 7601, kServer, PROCESSOR_ARCHITECTURE_AMD64, "", L"Windows Server 2008 R2 x64"},
    {"Windows8", 6, 2, 9200, kWorkstation, PROCESSOR_ARCHITECTURE_ARM, "", L"Windows 8 Arm"},
    {"Server2012", 6, 2, 9200, kServer, PROCESSOR_ARCHITECTURE_AMD64, "", L"Windows Server 2012 x64"},
    {"Windows81", 6, 3, 9600, kWorkstation, PROCESSOR_ARCHITECTURE_INTEL, "", L"Windows 8.1 x86"},
    {"Server2012R2", 6, 3, 9600, kServer, PROCESSOR_ARCHITECTURE_AMD64, "", L"Windows Server 2012 R2 x64"},
    {"UnknownMinorOf6", 6, 4, 0, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "", L"Windows 6.4 x64"},
    {"DomainControllerIsNoWorkstation", 6, 1, 7601, VER_NT_DOMAIN_CONTROLLER, PROCESSOR_ARCHITECTURE_AMD64, "",
     L"Windows Server 2008 R2 x64"},
    {"Windows10Creators", 10, 0, 15063, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "",
     L"Windows 10 x64 (Version 1703 - Creators Update)"},
    {"Windows10LaterBuild", 10, 0, 17134, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "",
     L"Windows 10 x64 (Build 17134)"},
    {"Server10", 10, 0, 14393, kServer, PROCESSOR_ARCHITECTURE_AMD64, "",
     L"Windows Server 10 x64 (Version 1607 - Anniversary Update)"},
    {"ServicePackTextWinsOverUpdateName", 10, 0, 15063, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "Preview",
     L"Windows 10 x64 (Preview)"},
    {"UnknownMinorOf10", 10, 1, 20000, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "",
     L"Windows 10.1 x64 (Build 20000)"},
    {"LaterMajorGetsUpdateName", 11, 0, 10240, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "",
     L"Windows 11.0 x64 (Version 1507)"},
    {"Windows31", 3, 10, 0, kWorkstation, PROCESSOR_ARCHITECTURE_INTEL, "", L"Windows 3.10 x86"},
    {"FailedVersionQueryReadsZero", 0, 0, 0, 0, PROCESSOR_ARCHITECTURE_AMD64, "", L"Windows 0.0 x64"},
    {"OtherArchitectureAddsNothing", 6, 1, 7601, kWorkstation, kNoArchitecture, "", L"Windows 7"},
    {"ServicePackFromAnsiCodePage", 6, 1, 7601, kWorkstation, PROCESSOR_ARCHITECTURE_AMD64, "Paquet \xE9",
     L"Windows 7 x64 (Paquet \u00E9)"},
};

class WindowsDescriptionTable : public testing::TestWithParam<SystemCase> {};

TEST_P(WindowsDescriptionTable, DescribesTheSystem)
{
    const SystemCase& row = GetParam();
    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = row.major;
    version.dwMinorVersion = row.minor;
    version.dwBuildNumber = row.build;
    version.wProductType = row.productType;
    std::strncpy(version.szCSDVersion, row.servicePack, sizeof(version.szCSDVersion) - 1);
    SYSTEM_INFO system = {};
    system.wProcessorArchitecture = row.architecture;
    EXPECT_EQ(row.expected, DescribeWindows(version, system));
}

INSTANTIATE_TEST_SUITE_P(WindowsDescription, WindowsDescriptionTable, testing::ValuesIn(kSystems),
                         TestSupport::RowName());

struct BuildCase : TestSupport::NamedRow {
    DWORD build;
    const wchar_t* expected;
};

// The edges of every range.
const BuildCase kBuilds[] = {
    {"First", 0, L"Version 1507"},
    {"Last1507", 10524, L"Version 1507"},
    {"First1511", 10525, L"Version 1511 - November Update"},
    {"Last1511", 11081, L"Version 1511 - November Update"},
    {"First1607", 11082, L"Version 1607 - Anniversary Update"},
    {"Last1607", 14900, L"Version 1607 - Anniversary Update"},
    {"First1703", 14901, L"Version 1703 - Creators Update"},
    {"Last1703", 16169, L"Version 1703 - Creators Update"},
    {"First1709", 16170, L"Version 1709 - Fall Creators Update"},
    {"Last1709", 16352, L"Version 1709 - Fall Creators Update"},
    {"FirstPlainBuild", 16353, L"Build 16353"},
    {"LargestBuild", 0xFFFFFFFF, L"Build 4294967295"},
};

class Windows10UpdateNameTable : public testing::TestWithParam<BuildCase> {};

TEST_P(Windows10UpdateNameTable, NamesTheBuild)
{
    EXPECT_EQ(GetParam().expected, GetWindows10UpdateName(GetParam().build));
}

INSTANTIATE_TEST_SUITE_P(WindowsDescription, Windows10UpdateNameTable, testing::ValuesIn(kBuilds),
                         TestSupport::RowName());

// The running system's description comes from its own records; what those hold differs
// from machine to machine, so only what every machine shares is checked: the product
// name first and, for a 64-bit program, the x64 processor.
TEST(WindowsDescription, DescribesTheRunningSystem)
{
    const std::wstring description = VtUI::GetWindowsDescription();
    EXPECT_EQ(0u, description.rfind(L"Windows ", 0)) << Util::WideToUtf8(description);
#ifdef _WIN64
    EXPECT_NE(std::wstring::npos, description.find(L" x64")) << Util::WideToUtf8(description);
#endif
}

}  // namespace
