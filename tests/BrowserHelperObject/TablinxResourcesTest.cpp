// The resources of tablinx.dll as the system reads them from the built file.
#include "platform/FileVersion.h"
#include "support/modules/ModuleResources.h"
#include "support/modules/ReportingModuleResources.h"
#include "support/processes/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

class TablinxResources : public testing::Test {
protected:
    TestSupport::ModuleResources m_resources{TestSupport::SiblingPath(L"tablinx.dll")};
};

TEST_F(TablinxResources, VersionIs11_0_25_0OfVantrelProfessional)
{
    const auto block = Util::GetFileVersionBlock(TestSupport::SiblingPath(L"tablinx.dll"));
    const VS_FIXEDFILEINFO fixed = Util::GetFixedFileInfo(block);
    EXPECT_EQ(DWORD(MAKELONG(0, 11)), fixed.dwFileVersionMS);
    EXPECT_EQ(DWORD(MAKELONG(0, 25)), fixed.dwFileVersionLS);
    EXPECT_EQ(fixed.dwFileVersionMS, fixed.dwProductVersionMS);
    EXPECT_EQ(fixed.dwFileVersionLS, fixed.dwProductVersionLS);
    EXPECT_EQ(L"Vantrel Professional", m_resources.VersionString(L"ProductName"));
}

TEST_F(TablinxResources, ApplicationTitleIsString100)
{
    wchar_t title[64] = {};
    ASSERT_GT(::LoadStringW(m_resources.Handle(), 100, title, 64), 0);
    EXPECT_EQ(L"tablinx", std::wstring(title));
}

// The manifest as the loader reads it: it must make an activation context, whose root
// assembly carries the module's name and the version of its version resource, and the
// context must resolve the common controls it depends on.
TEST_F(TablinxResources, ManifestMakesAnActivationContextOfTheModulesVersion)
{
    const std::vector<std::wstring> assemblies = m_resources.ReadManifestContext(2).assemblies;
    ASSERT_GE(assemblies.size(), 2u) << "the root assembly and the common controls";
    const std::wstring& root = assemblies.front();
    EXPECT_NE(std::wstring::npos, root.find(L"CorvaneLimited.tablinx")) << root;
    EXPECT_NE(std::wstring::npos, root.find(L"amd64")) << root;
    const std::wstring resourceVersion = L"version=\"" + m_resources.FileVersion() + L"\"";
    EXPECT_NE(std::wstring::npos, root.find(resourceVersion)) << root << " lacks " << resourceVersion;
}

// Settings the activation context does not expose: DPI awareness, the supported systems
// (Windows 7, 8, 8.1 and 10) and the execution level.
TEST_F(TablinxResources, ManifestDeclaresItsSettings)
{
    const std::string manifest = m_resources.Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(2));
    for (const char* part :
         {"<dpiAware", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
          "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "level=\"asInvoker\""})
        EXPECT_NE(std::string::npos, manifest.find(part)) << part;
}

TEST_F(TablinxResources, RegistryScriptIsResource110)
{
    const std::string script = m_resources.Resource(L"REGISTRY", MAKEINTRESOURCEW(110));
    EXPECT_NE(std::string::npos, script.find("ForceRemove %BHOCLSID% = s '%BHONAME%'"));
}

// The error server address and the reporting dialogs, as every module that reports holds them.
using TestSupport::ReportingModuleResources;
INSTANTIATE_TEST_SUITE_P(Tablinx, ReportingModuleResources, testing::Values(L"tablinx.dll"));

}  // namespace
