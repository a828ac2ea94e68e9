// What the helper reports when the engine's registration entry point cannot be bound.
#include "DelayLoadFailureHook.h"

#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/product_state/ReferenceEngine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>

namespace {

const Util::BindingFailure kFailure = {L"VantrelPro.dll", "InitVantrel2", ERROR_PROC_NOT_FOUND};

struct HookCase : TestSupport::NamedRow {
    unsigned notification;
    const char* expectedText;
};

// This program has no engine loaded, so a missing entry point gets no reinstall advice.
const HookCase kHookCases[] = {
    {"ModuleLoadFailed", dliFailLoadLib, "Module load failed"},
    {"ProcLookupFailedWithoutEngine", dliFailGetProc, "Proc lookup failed dliFailGetProc"},
    {"OtherNotification", 5, "Proc lookup failed dlN=5"},
};

class DelayLoadFailureHookNotification : public testing::TestWithParam<HookCase> {};

TEST_P(DelayLoadFailureHookNotification, ThrowsItsText)
{
    const HookCase& row = GetParam();
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>(
        [&] { DelayLoadFailureHook(row.notification, kFailure); }, std::string(row.expectedText)));
}

INSTANTIATE_TEST_SUITE_P(Rows, DelayLoadFailureHookNotification, testing::ValuesIn(kHookCases),
                         TestSupport::RowName());

const std::wstring kBareText = L"Proc lookup failed dliFailGetProc";

// The address is spelled out as the user reads it: a wrong download page fails here.
std::wstring ReinstallText(const std::wstring& engineVersion, const std::wstring& programFile)
{
    return kBareText + L" - Vantrel has not been installed correctly. The version of vantrelpro.dll is " +
           engineVersion + L" but the version of " + programFile +
           L" is 11.0.25. Please reinstall Vantrel using the setup program at https://www.vantrel.com/download/ . ";
}

struct ProcLookupCase : TestSupport::NamedRow {
    const wchar_t* engineVersion;
    std::wstring expectedText;
};

const ProcLookupCase kProcLookupCases[] = {
    {"NoEngine", L"", kBareText},
    {"EngineOfTheProgramsVersion", L"11.0.25", kBareText},
    {"EngineOfAnotherVersion", L"10.0.25", ReinstallText(L"10.0.25", L"enrolix.exe")},
    {"EngineWithARevision", L"11.0.25.1", ReinstallText(L"11.0.25.1", L"enrolix.exe")},
};

class ProcLookupFailedText : public testing::TestWithParam<ProcLookupCase> {};

TEST_P(ProcLookupFailedText, AdvisesReinstallingOnlyForAnEngineOfAnotherVersion)
{
    const ProcLookupCase& row = GetParam();
    EXPECT_EQ(row.expectedText, BuildProcLookupFailedText(row.engineVersion, L"enrolix.exe", L"11.0.25"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcLookupFailedText, testing::ValuesIn(kProcLookupCases), TestSupport::RowName());

// The hook itself finds the loaded engine, reads its file's version and names this
// program's file.
TEST(DelayLoadFailureHookWithEngine, AdvisesReinstallingWhenTheLoadedEngineHasAnotherVersion)
{
    const HMODULE engine = ::LoadLibraryW(TestSupport::ReferenceEnginePath(L"v10").c_str());
    ASSERT_NE(nullptr, engine) << ::GetLastError();
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>(
        [] { DelayLoadFailureHook(dliFailGetProc, kFailure); }, ReinstallText(L"10.0.25", L"enrolix_app_tests.exe")));
    ::FreeLibrary(engine);
}

}  // namespace
