// tablinx.dll as its hosts see it: registered and unregistered by the real regsvr32,
// activated through the registry, its class factory, and the Windows-version branch of
// its registration in copies of a small host program.
#include "BrowserHelperObject.h"
#include "TablinxMachineState.h"

#include "base/TextConversion.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/ModuleLoadRecorder.h"
#include "support/product_state/ReferenceEngine.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/RegistryProbe.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/wine/Wine.h"
#include "support/wine/WineVersionForProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <ocidl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using TestSupport::SiblingPath;
using TestSupport::WineVersionForProgram;

namespace {

using namespace TablinxTests;

const wchar_t kCategory[] = L"{59fb2056-d625-48d0-a944-1a85b5ab2640}";

// The add-on registers in the 64-bit view; missing values read as "<missing>".
const TestSupport::RegistryProbe kRegistry(TestSupport::RegistryView::Force64, L"<missing>", 0xFFFFFFFF);

// Starts and ends without the add-on's registration, also after a crashed run.
class TablinxRegistration : public testing::Test {
protected:
    void SetUp() override { RemoveRegistration(); }
    void TearDown() override { RemoveRegistration(); }

    static void ExpectRegistered()
    {
        const std::wstring classKey = kClassKey;
        EXPECT_EQ(L"Vantrel Professional", kRegistry.StringValue(HKEY_CLASSES_ROOT, classKey, nullptr));
        EXPECT_EQ(TablinxPath(), kRegistry.StringValue(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", nullptr));
        EXPECT_EQ(L"Apartment",
                  kRegistry.StringValue(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel"));
        EXPECT_EQ(L"", kRegistry.StringValue(HKEY_CLASSES_ROOT, classKey + L"\\Implemented Categories", nullptr));
        EXPECT_EQ(L"", kRegistry.StringValue(HKEY_CLASSES_ROOT, classKey + L"\\Implemented Categories\\" + kCategory,
                                             nullptr));
        EXPECT_EQ((std::vector<std::wstring>{L"Implemented Categories", L"InprocServer32"}),
                  kRegistry.SubkeyNames(HKEY_CLASSES_ROOT, classKey));
        EXPECT_EQ(std::vector<std::wstring>{kCategory},
                  kRegistry.SubkeyNames(HKEY_CLASSES_ROOT, classKey + L"\\Implemented Categories"));

        EXPECT_EQ(L"Vantrel Professional", kRegistry.StringValue(HKEY_LOCAL_MACHINE, kHelperKey, nullptr));
        DWORD type = 0;
        DWORD noExplorer = 0;
        DWORD size = sizeof noExplorer;
        ASSERT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_LOCAL_MACHINE, kHelperKey, L"NoExplorer",
                                                RRF_RT_ANY | RRF_SUBKEY_WOW6464KEY, &type, &noExplorer, &size));
        EXPECT_EQ(DWORD(REG_DWORD), type);
        EXPECT_EQ(1u, noExplorer);
        EXPECT_TRUE(kRegistry.SubkeyNames(HKEY_LOCAL_MACHINE, kHelperKey).empty());
    }
};

TEST_F(TablinxRegistration, Regsvr32WritesTheClassAndTheHelperKeys)
{
    ASSERT_EQ(0u, TestSupport::RunRegsvr32(TablinxPath(), false));
    ExpectRegistered();
}

TEST_F(TablinxRegistration, RegisteringTwiceRecreatesTheReplacedKeys)
{
    ASSERT_EQ(0u, TestSupport::RunRegsvr32(TablinxPath(), false));
    // Left-overs inside the replaced keys go when they are written again.
    HKEY stale = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(kClassKey) + L"\\Stale").c_str(), 0,
                                               nullptr, 0, KEY_WRITE, nullptr, &stale, nullptr));
    ::RegCloseKey(stale);
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kHelperKey, L"Stale", REG_SZ, L"x", 4));

    ASSERT_EQ(0u, TestSupport::RunRegsvr32(TablinxPath(), false));
    ExpectRegistered();
    EXPECT_EQ(L"<missing>", kRegistry.StringValue(HKEY_LOCAL_MACHINE, kHelperKey, L"Stale"));
}

TEST_F(TablinxRegistration, UnregisteringRemovesTheReplacedKeysOnly)
{
    ASSERT_EQ(0u, TestSupport::RunRegsvr32(TablinxPath(), false));
    ASSERT_EQ(0u, TestSupport::RunRegsvr32(TablinxPath(), true));

    EXPECT_FALSE(kRegistry.KeyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_FALSE(kRegistry.KeyExists(HKEY_LOCAL_MACHINE, kHelperKey));
    EXPECT_TRUE(kRegistry.KeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
    EXPECT_TRUE(kRegistry.KeyExists(
        HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects"));
}

TEST_F(TablinxRegistration, ComActivatesTheRegisteredObject)
{
    ASSERT_EQ(0u, TestSupport::RunRegsvr32(TablinxPath(), false));
    ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    IObjectWithSite* object = nullptr;
    EXPECT_EQ(S_OK, ::CoCreateInstance(CLSID_BrowserHelperObject, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                       reinterpret_cast<void**>(&object)));
    ASSERT_NE(nullptr, object);
    EXPECT_NE(nullptr, ::GetModuleHandleW(L"tablinx.dll"));
    object->Release();
    ::CoUninitialize();
}

enum class ModuleLocation { BesideTheTests, InsideProgramFiles, BeyondMaxPath };

struct WindowsVersionCase : TestSupport::NamedRow {
    const wchar_t* wineVersion;
    ModuleLocation location;
    const char* exportName;
    bool grants;
};

const WindowsVersionCase kWindowsVersions[] = {
    {"Windows7RegistersWithoutGrant", L"win7", ModuleLocation::BesideTheTests, "register", false},
    {"Windows10GrantsOutsideProgramFiles", L"win10", ModuleLocation::BesideTheTests, "register", true},
    {"Windows10GrantsOnUnregistrationToo", L"win10", ModuleLocation::BesideTheTests, "unregister", true},
    {"Windows10NoGrantInsideProgramFiles", L"win10", ModuleLocation::InsideProgramFiles, "register", false},
    // A path cut at 260 characters names no file: the grant would fail to find it.
    {"Windows10GrantsTheWholePathBeyond260Characters", L"win10", ModuleLocation::BeyondMaxPath, "register", true},
    {"Windows7RegistersTheWholePathBeyond260Characters", L"win7", ModuleLocation::BeyondMaxPath, "register", false},
};

// The path as the loader may hold it, with or without the "\\?\" prefix it was loaded by.
std::wstring WithoutExtendedPrefix(const std::wstring& path)
{
    return path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path;
}

// A copy of tablinx.dll in a folder of its own below the program-files (x86) folder,
// removed with the folder when the object goes.
class TablinxCopyInProgramFiles {
public:
    TablinxCopyInProgramFiles()
        // Lower case, where the known folder is "C:\Program Files (x86)".
        : m_folder(L"c:\\program files (x86)\\" + TestSupport::PerProcessName(L"VantrelTests")),
          m_module(m_folder + L"\\tablinx.dll")
    {
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
        m_copied = ::CopyFileW(TablinxPath().c_str(), m_module.c_str(), FALSE) != FALSE;
    }
    ~TablinxCopyInProgramFiles()
    {
        ::DeleteFileW(m_module.c_str());
        ::RemoveDirectoryW(m_folder.c_str());
    }
    TablinxCopyInProgramFiles(const TablinxCopyInProgramFiles&) = delete;
    TablinxCopyInProgramFiles& operator=(const TablinxCopyInProgramFiles&) = delete;

    bool Copied() const { return m_copied; }
    const std::wstring& Module() const { return m_module; }

private:
    std::wstring m_folder;
    std::wstring m_module;
    bool m_copied = false;
};

class TablinxWindowsVersion : public TablinxRegistration, public testing::WithParamInterface<WindowsVersionCase> {};

// The host copy reports the chosen Windows version (it has no manifest naming Windows
// versions). Only the rows that skip the grant can show their result under Wine: a row
// that runs it would end in the failure of Wine's stubbed rights query. A registration
// without the grant writes the path the module was loaded by, whole.
TEST_P(TablinxWindowsVersion, GrantRunsOnWindows8AndLaterOutsideProgramFiles)
{
    const WindowsVersionCase& row = GetParam();
    if (!TestSupport::RunningUnderWine())
        GTEST_SKIP() << "sets the Windows version through Wine's per-program settings";
    if (row.grants)
        GTEST_SKIP() << TestSupport::kWineAppContainerGrantGap;

    const std::wstring hostName = std::wstring(L"vt") + row.wineVersion + L"host.exe";
    const WineVersionForProgram version(hostName, row.wineVersion);
    const TestSupport::ScratchFolder folder(L"WindowsVersion");
    folder.CopyIn(SiblingPath(L"module_host.exe"), hostName);
    const std::wstring host = folder.File(hostName);

    std::optional<TablinxCopyInProgramFiles> programFilesCopy;
    std::wstring module = TablinxPath();
    switch (row.location) {
    case ModuleLocation::BesideTheTests: break;
    case ModuleLocation::InsideProgramFiles:
        programFilesCopy.emplace();
        ASSERT_TRUE(programFilesCopy->Copied());
        module = programFilesCopy->Module();
        break;
    case ModuleLocation::BeyondMaxPath:
        module = L"\\\\?\\" + folder.CreateFolderBeyondMaxPath() + L"\\tablinx.dll";
        ASSERT_TRUE(::CopyFileW(TablinxPath().c_str(), module.c_str(), FALSE)) << ::GetLastError();
        break;
    }

    const auto result = TestSupport::RunChildScenario(host, Util::AnsiToWide(row.exportName), {module});
    const auto lines = TestSupport::SplitLines(result.output);
    ASSERT_EQ(2u, lines.size()) << result.output;
    const std::string exportName = row.exportName == std::string("register") ? "DllRegisterServer"
                                                                             : "DllUnregisterServer";
    EXPECT_EQ(exportName + " 0x00000000", lines[1]);
    if (exportName == "DllRegisterServer") {
        EXPECT_EQ(WithoutExtendedPrefix(module),
                  WithoutExtendedPrefix(kRegistry.StringValue(
                      HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32", nullptr)));
    }
}

INSTANTIATE_TEST_SUITE_P(TablinxModule, TablinxWindowsVersion, testing::ValuesIn(kWindowsVersions),
                         TestSupport::RowName());

// The module loaded into this test program (whose name the load policy allows).
class TablinxClassFactory : public testing::Test {
protected:
    using GetClassObjectProc = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnloadNowProc = HRESULT(STDAPICALLTYPE*)();

    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        m_module = ::LoadLibraryW(TablinxPath().c_str());
        ASSERT_NE(nullptr, m_module) << ::GetLastError();
        m_getClassObject = reinterpret_cast<GetClassObjectProc>(
            reinterpret_cast<void*>(::GetProcAddress(m_module, "DllGetClassObject")));
        m_canUnloadNow = reinterpret_cast<CanUnloadNowProc>(
            reinterpret_cast<void*>(::GetProcAddress(m_module, "DllCanUnloadNow")));
        ASSERT_NE(nullptr, m_getClassObject);
        ASSERT_NE(nullptr, m_canUnloadNow);
    }
    void TearDown() override
    {
        if (m_module)
            ::FreeLibrary(m_module);
        ::CoUninitialize();
    }

    IClassFactory* Factory()
    {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(S_OK,
                  m_getClassObject(CLSID_BrowserHelperObject, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
        return factory;
    }

    HMODULE m_module = nullptr;
    GetClassObjectProc m_getClassObject = nullptr;
    CanUnloadNowProc m_canUnloadNow = nullptr;
};

TEST_F(TablinxClassFactory, OtherClassesAreNotAvailable)
{
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, m_getClassObject(IID_IUnknown, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
}

TEST_F(TablinxClassFactory, TheFactoryIsCachedAndRefusesAggregation)
{
    IClassFactory* first = Factory();
    IClassFactory* second = Factory();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);

    // Any live object serves as the would-be outer unknown.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, first->CreateInstance(first, IID_IUnknown, &object));
    EXPECT_EQ(nullptr, object);
    second->Release();
    first->Release();
    EXPECT_EQ(S_OK, m_canUnloadNow());
}

TEST_F(TablinxClassFactory, CanUnloadOnlyWithoutObjectsLocksAndFactoryReferences)
{
    EXPECT_EQ(S_OK, m_canUnloadNow());

    IClassFactory* factory = Factory();
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ(S_FALSE, m_canUnloadNow()) << "an extra factory reference";

    IObjectWithSite* object = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IObjectWithSite, reinterpret_cast<void**>(&object)));
    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    factory->Release();
    EXPECT_EQ(S_FALSE, m_canUnloadNow()) << "a live object and a lock";

    object->Release();
    EXPECT_EQ(S_FALSE, m_canUnloadNow()) << "a lock";

    factory = Factory();
    ASSERT_EQ(S_OK, factory->LockServer(FALSE));
    factory->Release();
    EXPECT_EQ(S_OK, m_canUnloadNow());
}

TEST_F(TablinxRegistration, Regsvr32RegistersWhileTheBrowserMayNotLoad)
{
    TablinxOptions options;
    options.Set(L"NoLoadBHO", 1);
    EXPECT_EQ(0u, TestSupport::RunRegsvr32(TablinxPath(), false));
    EXPECT_EQ(TablinxPath(),
              kRegistry.StringValue(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32", nullptr));
}

// The grant runs before the registry script: a module whose grant fails (here the loaded
// file was renamed, so its security cannot be read) leaves no key behind.
TEST_F(TablinxRegistration, RegistrationWhoseGrantFailsWritesNothing)
{
    if (!TestSupport::RunningUnderWine())
        GTEST_SKIP() << "sets the Windows version through Wine's per-program settings";
    const std::wstring hostName = L"vtgrantfailshost.exe";
    const WineVersionForProgram version(hostName, L"win10");
    const TestSupport::ScratchFolder folder(L"GrantFails");
    folder.CopyIn(SiblingPath(L"module_host.exe"), hostName);
    folder.CopyIn(TablinxPath(), L"tablinx.dll");

    const auto result = TestSupport::RunChildScenario(folder.File(hostName), L"register-moved",
                                                      {folder.File(L"tablinx.dll"), folder.File(L"moved.dll")});
    EXPECT_THAT(TestSupport::SplitLines(result.output),
                testing::ElementsAre("loaded", "moved", "DllRegisterServer 0x80070002"));
    EXPECT_FALSE(kRegistry.KeyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_FALSE(kRegistry.KeyExists(HKEY_LOCAL_MACHINE, kHelperKey));
}

// Everything the first load set up is ended at its unload, so a second load starts clean.
TEST(TablinxModule, LoadsAndServesAgainAfterAnUnloadInTheSameProcess)
{
    const auto result = TestSupport::RunChildScenario(SiblingPath(L"module_host.exe"), L"reload", {TablinxPath()});
    EXPECT_EQ(0u, result.exitCode) << result.output;
    EXPECT_THAT(
        TestSupport::SplitLines(result.output),
        testing::ElementsAre("loaded", "object 0x00000000", "unloaded", "loaded", "object 0x00000000", "unloaded"));
}

// A browser loads the add-on into every frame's process: its start binds the kernel, the
// registry and the C runtime only. The DLLs of windows, graphics, COM, the shell and the
// internet are bound on their first use, which a load and free never reaches. The host
// itself imports the shell, which brings some of them in before the add-on; the others
// would be loaded by the add-on's load.
TEST(TablinxModule, ItsLoadBindsNoDllOfWindowsComShellOrTheInternet)
{
    const std::vector<std::wstring> kOnFirstUse = {L"user32.dll", L"gdi32.dll",   L"uxtheme.dll", L"msimg32.dll",
                                                   L"ole32.dll",  L"shell32.dll", L"wininet.dll", L"version.dll"};
    const TestSupport::RunWithModuleLoads run = TestSupport::RunRecordingModuleLoads(
        L"\"" + SiblingPath(L"module_host.exe") + L"\" load \"" + TablinxPath() + L"\"");
    EXPECT_EQ(0u, run.exitCode);
    const auto tablinx = std::find(run.loadedDlls.begin(), run.loadedDlls.end(), L"tablinx.dll");
    ASSERT_NE(run.loadedDlls.end(), tablinx) << testing::PrintToString(run.loadedDlls);
    const std::vector<std::wstring> loadedWithIt(tablinx + 1, run.loadedDlls.end());
    for (const std::wstring& dll : kOnFirstUse)
        EXPECT_THAT(loadedWithIt, testing::Not(testing::Contains(dll))) << testing::PrintToString(run.loadedDlls);
}

}  // namespace
