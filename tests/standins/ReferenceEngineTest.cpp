// The reference engine as the tests of both deliverables rely on it: the versions of its
// builds, its own class registration, and the journal of its entry points.
#include "engine/MonitoringEngine.h"
#include "support/checks/NamedRow.h"
#include "support/product_state/EngineJournalFormat.h"
#include "support/product_state/ReferenceEngine.h"
#include "support/registry_and_files/TestName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

namespace {

using TestSupport::ReferenceEngineFileName;
using TestSupport::ReferenceEnginePath;
using testing::ElementsAre;

struct VersionCase : TestSupport::NamedRow {
    const wchar_t* variant;
    const wchar_t* fileName;  // null: the engine file name of this architecture
    WORD major;
};

const VersionCase kVersions[] = {
    {"Current", L"current", nullptr, 11},
    {"Major10", L"v10", nullptr, 10},
    {"Major12", L"v12", nullptr, 12},
    {"OtherEdition", L"other_edition", L"vantrel.dll", 11},
    {"WithoutEntryPoints", L"without_entry_points", nullptr, 11},
};

class ReferenceEngineVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(ReferenceEngineVersion, FileAndProductVersionAreMajorDot0Dot25Dot0)
{
    const VersionCase& row = GetParam();
    const std::wstring path =
        ReferenceEnginePath(row.variant, row.fileName ? row.fileName : ReferenceEngineFileName());
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_NE(0u, size) << "no version resource in the engine";
    std::vector<BYTE> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length));
    EXPECT_EQ(MAKELONG(0, row.major), info->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(0, 25), info->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(0, row.major), info->dwProductVersionMS);
    EXPECT_EQ(MAKELONG(0, 25), info->dwProductVersionLS);
}

INSTANTIATE_TEST_SUITE_P(ReferenceEngine, ReferenceEngineVersion, testing::ValuesIn(kVersions),
                         TestSupport::RowName());

std::wstring ThreadingModel()
{
    const std::wstring key = TestSupport::EngineClassKey() + L"\\InprocServer32";
    wchar_t model[32] = {};
    DWORD size = sizeof model;
    ::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"ThreadingModel", RRF_RT_REG_SZ, nullptr, model, &size);
    return model;
}

TEST(ReferenceEngine, RegistersItsClassAsApartmentServerAndUnregistersIt)
{
    const std::wstring engine = ReferenceEnginePath(L"current");
    TestSupport::EngineRegistration registration;
    ASSERT_EQ(0u, registration.Register(engine));
    EXPECT_EQ(engine, TestSupport::EngineRegistration::RegisteredPath());
    EXPECT_EQ(L"Apartment", ThreadingModel());

    // COM loads the engine from that registration.
    ASSERT_EQ(S_OK, ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    IUnknown* classObject = nullptr;
    EXPECT_EQ(S_OK, ::CoGetClassObject(Cmn::ENGINE_CLSID, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                       reinterpret_cast<void**>(&classObject)));
    EXPECT_NE(nullptr, ::GetModuleHandleW(engine.c_str()));
    if (classObject)
        classObject->Release();
    ::CoUninitialize();

    EXPECT_EQ(0u, TestSupport::RunRegsvr32(engine, true));
    EXPECT_EQ(L"", TestSupport::EngineRegistration::RegisteredPath());
}

TEST(ReferenceEngine, JournalsEachEntryPointCall)
{
    const TestSupport::EngineJournal journal(TestSupport::CurrentTestFileName(L"engine"));
    const HMODULE engine = ::LoadLibraryW(ReferenceEnginePath(L"current").c_str());
    ASSERT_NE(nullptr, engine);
    const auto initVantrel =
        reinterpret_cast<Cmn::InitVantrelProc>(reinterpret_cast<void (*)()>(::GetProcAddress(engine, "InitVantrel")));
    const auto initVantrel2 = reinterpret_cast<Cmn::InitVantrel2Proc>(
        reinterpret_cast<void (*)()>(::GetProcAddress(engine, "InitVantrel2")));
    ASSERT_TRUE(initVantrel && initVantrel2);

    IWebBrowser2* browser = reinterpret_cast<IWebBrowser2*>(0x1234);
    LONG cookie = 0;
    initVantrel(&browser, true, &cookie);
    EXPECT_NE(0, cookie) << "an attach stores a non-zero cookie";
    initVantrel(&browser, false, &cookie);
    initVantrel2();
    ::FreeLibrary(engine);

    // Load and unload lines are left out: another test of this program may have loaded
    // the engine already.
    std::vector<std::string> calls;
    for (const std::string& line : journal.Lines())
        if (!EngineJournalFormat::IsLoadLine(line) && line != EngineJournalFormat::UnloadLine())
            calls.push_back(line);
    EXPECT_THAT(calls, ElementsAre(EngineJournalFormat::InitVantrelLine({true, 0x1234, 0, 1}),
                                   EngineJournalFormat::InitVantrelLine({false, 0x1234, 1, 1}),
                                   EngineJournalFormat::InitVantrel2Line("none")));
}

}  // namespace
