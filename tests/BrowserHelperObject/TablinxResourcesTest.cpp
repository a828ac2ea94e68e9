// The resources of tablinx.dll as the system reads them from the built file.
#include "platform/FileVersion.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

class TablinxResources : public testing::Test {
protected:
    void SetUp() override
    {
        m_module = ::LoadLibraryExW(TestSupport::SiblingPath(L"tablinx.dll").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(nullptr, m_module) << ::GetLastError();
    }
    void TearDown() override
    {
        if (m_module)
            ::FreeLibrary(m_module);
    }

    std::string Resource(LPCWSTR type, LPCWSTR name) const
    {
        const HRSRC info = ::FindResourceW(m_module, name, type);
        if (!info)
            return {};
        const auto* data = static_cast<const char*>(::LockResource(::LoadResource(m_module, info)));
        return std::string(data, ::SizeofResource(m_module, info));
    }

    HMODULE m_module = nullptr;
};

TEST_F(TablinxResources, VersionIs11_0_25_0OfVantrelProfessional)
{
    const auto block = Util::GetFileVersionBlock(TestSupport::SiblingPath(L"tablinx.dll"));
    const VS_FIXEDFILEINFO fixed = Util::GetFixedFileInfo(block);
    EXPECT_EQ(DWORD(MAKELONG(0, 11)), fixed.dwFileVersionMS);
    EXPECT_EQ(DWORD(MAKELONG(0, 25)), fixed.dwFileVersionLS);
    EXPECT_EQ(fixed.dwFileVersionMS, fixed.dwProductVersionMS);
    EXPECT_EQ(fixed.dwFileVersionLS, fixed.dwProductVersionLS);

    wchar_t* productName = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductName",
                                 reinterpret_cast<void**>(&productName), &length));
    EXPECT_EQ(L"Vantrel Professional", std::wstring(productName));
}

TEST_F(TablinxResources, ApplicationTitleIsString100)
{
    wchar_t title[64] = {};
    ASSERT_GT(::LoadStringW(m_module, 100, title, 64), 0);
    EXPECT_EQ(L"tablinx", std::wstring(title));
}

TEST_F(TablinxResources, ManifestNamesTheAssemblyAndItsDependencies)
{
    const std::string manifest = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(2));
    for (const char* part : {"name=\"CorvaneLimited.tablinx\" version=\"11.0.25.0\"", "<dpiAware",
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
                             "level=\"asInvoker\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
        EXPECT_NE(std::string::npos, manifest.find(part)) << part;
}

TEST_F(TablinxResources, RegistryScriptIsResource110)
{
    const std::string script = Resource(L"REGISTRY", MAKEINTRESOURCEW(110));
    EXPECT_NE(std::string::npos, script.find("ForceRemove %BHOCLSID% = s '%BHONAME%'"));
}

}  // namespace
