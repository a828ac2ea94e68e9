// The resources of enrolix.exe as the system reads them from the built file.
#include "platform/FileVersion.h"
#include "support/modules/ModuleResources.h"
#include "support/modules/ReportingModuleResources.h"
#include "support/processes/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The strings the helper shares with the add-on module: the same maker, product and
// version.
struct VersionStringCase {
    const wchar_t* name;
    const wchar_t* expected;
};

const VersionStringCase kSharedVersionStrings[] = {
    {L"CompanyName", L"Corvane Limited"},
    {L"ProductName", L"Vantrel Professional"},
    {L"FileVersion", L"11.0.25.0"},
    {L"ProductVersion", L"11.0.25.0"},
};

constexpr GUID kWindowsVista = {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}};
constexpr GUID kWindows7 = {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}};

std::wstring GuidText(const GUID& id)
{
    wchar_t text[40] = {};
    ::StringFromGUID2(id, text, 40);
    return text;
}

class EnrolixResources : public testing::Test {
protected:
    const std::wstring m_path = TestSupport::SiblingPath(L"enrolix.exe");
    TestSupport::ModuleResources m_resources{m_path};
};

TEST_F(EnrolixResources, VersionIs11_0_25_0ForFileAndProduct)
{
    EXPECT_EQ(L"11.0.25.0", m_resources.FileVersion());
    const VS_FIXEDFILEINFO fixed = Util::GetFixedFileInfo(Util::GetFileVersionBlock(m_path));
    EXPECT_EQ(fixed.dwFileVersionMS, fixed.dwProductVersionMS);
    EXPECT_EQ(fixed.dwFileVersionLS, fixed.dwProductVersionLS);
}

TEST_F(EnrolixResources, VersionStringsAreTheAddOnsOnes)
{
    for (const VersionStringCase& row : kSharedVersionStrings)
        EXPECT_EQ(row.expected, m_resources.VersionString(row.name)) << row.name;
}

// The manifest as the loader reads it: the root assembly carries the program's name and
// the version of its version resource, and the common controls 6 it depends on resolve.
TEST_F(EnrolixResources, ManifestMakesAnActivationContextOfTheProgramsVersion)
{
    const TestSupport::ManifestContext context = m_resources.ReadManifestContext(1);
    ASSERT_FALSE(context.assemblies.empty());
    // An encoded identity is the name, then the attributes in alphabetical order.
    const std::wstring& root = context.assemblies.front();
    EXPECT_EQ(0u, root.find(L"CorvaneLimited.enrolix,")) << root;
    for (const std::wstring& part :
         {L"version=\"" + m_resources.FileVersion() + L"\"", std::wstring(L"processorArchitecture=\"x86\"")})
        EXPECT_NE(std::wstring::npos, root.find(part)) << root << " lacks " << part;

    const bool commonControls6 =
        std::any_of(context.assemblies.begin() + 1, context.assemblies.end(), [](const std::wstring& identity) {
            return identity.find(L"Microsoft.Windows.Common-Controls,") == 0 &&
                   identity.find(L"version=\"6.") != std::wstring::npos;
        });
    EXPECT_TRUE(commonControls6) << "among " << context.assemblies.size() << " assemblies";
}

// Windows 8 and later report themselves to the helper as 6.2: only Vista and 7 are
// declared.
TEST_F(EnrolixResources, ManifestSupportsExactlyVistaAndWindows7)
{
    std::vector<std::wstring> declared;
    for (const GUID& id : m_resources.ReadManifestContext(1).supportedSystems)
        declared.push_back(GuidText(id));
    std::sort(declared.begin(), declared.end());
    std::vector<std::wstring> expected = {GuidText(kWindows7), GuidText(kWindowsVista)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, declared);
}

TEST_F(EnrolixResources, ManifestRunsAsInvoker)
{
    EXPECT_EQ(ACTCTX_RUN_LEVEL_AS_INVOKER, m_resources.ReadManifestContext(1).runLevel);
}

// The error server address and the reporting dialogs, as every module that reports holds them.
using TestSupport::ReportingModuleResources;
INSTANTIATE_TEST_SUITE_P(Enrolix, ReportingModuleResources, testing::Values(L"enrolix.exe"));

}  // namespace
