// The resources of tablinx.dll as the system reads them from the built file.
#include "platform/FileVersion.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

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

// What QueryActCtxW tells of `infoClass`, in a buffer as large as it asks for; empty when
// it fails.
std::vector<BYTE> QueryActivationContext(HANDLE context, DWORD* index, ULONG infoClass)
{
    SIZE_T needed = 0;
    ::QueryActCtxW(0, context, index, infoClass, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !::QueryActCtxW(0, context, index, infoClass, buffer.data(), buffer.size(), nullptr))
        return {};
    return buffer;
}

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

// The manifest as the loader reads it: it must make an activation context, whose root
// assembly carries the module's name and the version of its version resource, and the
// context must resolve the common controls it depends on.
TEST_F(TablinxResources, ManifestMakesAnActivationContextOfTheModulesVersion)
{
    const std::wstring modulePath = TestSupport::SiblingPath(L"tablinx.dll");
    ACTCTXW request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = modulePath.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(2);
    const HANDLE context = ::CreateActCtxW(&request);
    ASSERT_NE(INVALID_HANDLE_VALUE, context) << ::GetLastError();

    const std::vector<BYTE> contextInfo = QueryActivationContext(context, nullptr, ActivationContextDetailedInformation);
    ASSERT_FALSE(contextInfo.empty()) << ::GetLastError();
    const auto* details = reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(contextInfo.data());
    EXPECT_GE(details->ulAssemblyCount, 2u) << "the root assembly and the common controls";

    DWORD index = 1;  // the root assembly
    const std::vector<BYTE> rootInfo =
        QueryActivationContext(context, &index, AssemblyDetailedInformationInActivationContext);
    ASSERT_FALSE(rootInfo.empty()) << ::GetLastError();
    const auto* root = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(rootInfo.data());
    const std::wstring identity(root->lpAssemblyEncodedAssemblyIdentity,
                                root->ulEncodedAssemblyIdentityLength / sizeof(wchar_t));
    EXPECT_NE(std::wstring::npos, identity.find(L"CorvaneLimited.tablinx")) << identity;
    EXPECT_NE(std::wstring::npos, identity.find(L"amd64")) << identity;

    const VS_FIXEDFILEINFO fixed = Util::GetFixedFileInfo(Util::GetFileVersionBlock(modulePath));
    const std::wstring resourceVersion = L"version=\"" + std::to_wstring(HIWORD(fixed.dwFileVersionMS)) + L"." +
                                         std::to_wstring(LOWORD(fixed.dwFileVersionMS)) + L"." +
                                         std::to_wstring(HIWORD(fixed.dwFileVersionLS)) + L"." +
                                         std::to_wstring(LOWORD(fixed.dwFileVersionLS)) + L"\"";
    EXPECT_NE(std::wstring::npos, identity.find(resourceVersion)) << identity << " lacks " << resourceVersion;
    ::ReleaseActCtx(context);
}

// Settings the activation context does not expose: DPI awareness, the supported systems
// (Windows 7, 8, 8.1 and 10) and the execution level.
TEST_F(TablinxResources, ManifestDeclaresItsSettings)
{
    const std::string manifest = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(2));
    for (const char* part : {"<dpiAware", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "level=\"asInvoker\""})
        EXPECT_NE(std::string::npos, manifest.find(part)) << part;
}

TEST_F(TablinxResources, RegistryScriptIsResource110)
{
    const std::string script = Resource(L"REGISTRY", MAKEINTRESOURCEW(110));
    EXPECT_NE(std::string::npos, script.find("ForceRemove %BHOCLSID% = s '%BHONAME%'"));
}

}  // namespace
