// Runs in a process whose option store is never initialised: no test here may call a
// successful AppOptions::Initialize.
#include "options/AppOptionImpl.h"
#include "options/AppOptions.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using Cmn::AppOptions;
using TestSupport::ThrowsWithText;

struct CallCase : TestSupport::NamedRow {
    std::function<void()> call;
};

class FacadeBeforeInitialize : public testing::TestWithParam<CallCase> {};

TEST_P(FacadeBeforeInitialize, Throws_s_pImpl)
{
    EXPECT_TRUE(ThrowsWithText<std::runtime_error>(GetParam().call, "s_pImpl"));
}

INSTANTIATE_TEST_SUITE_P(AppOptions, FacadeBeforeInitialize,
                         testing::Values(CallCase{"GetBool", [] { AppOptions::GetBool("SendError", true); }},
                                         CallCase{"SetBool", [] { AppOptions::SetBool("SendError", true); }},
                                         CallCase{"GetString", [] { AppOptions::GetString("MiniDumpPath", L""); }},
                                         CallCase{"SetString",
                                                  [] { AppOptions::SetString("ErrorEmailAddress", L""); }}),
                         TestSupport::RowName());

// Has static storage, so the lambdas below use it without a capture. Constructing it leaves the
// store uninitialised, which the rows rely on, and the setters can be called on a const object.
const Cmn::AppOptionImpl kStore;

class RegistryStoreBeforeInitialize : public testing::TestWithParam<CallCase> {};

TEST_P(RegistryStoreBeforeInitialize, Throws_s_wasInitialized)
{
    EXPECT_TRUE(ThrowsWithText<std::runtime_error>(GetParam().call, "s_wasInitialized"));
}

INSTANTIATE_TEST_SUITE_P(AppOptionImpl, RegistryStoreBeforeInitialize,
                         testing::Values(CallCase{"GetDWORD", [] { kStore.GetDWORD("n", 0); }},
                                         CallCase{"SetDWORD", [] { kStore.SetDWORD("n", 0); }},
                                         CallCase{"GetBool", [] { kStore.GetBool("n", false); }},
                                         CallCase{"SetBool", [] { kStore.SetBool("n", false); }},
                                         CallCase{"GetNarrowString", [] { kStore.GetString("n", std::string()); }},
                                         CallCase{"GetWideString", [] { kStore.GetString("n", std::wstring()); }},
                                         CallCase{"SetNarrowString", [] { kStore.SetString("n", std::string()); }},
                                         CallCase{"SetWideString", [] { kStore.SetString("n", std::wstring()); }},
                                         CallCase{"SetBinary", [] { kStore.SetBinary("n", nullptr, 0); }},
                                         CallCase{"GetBinary", [] { kStore.GetBinary("n", nullptr, 0); }},
                                         CallCase{"DeleteValue", [] { kStore.DeleteValue("n"); }}),
                         TestSupport::RowName());

TEST(AppOptions, RefusedKeyPathLeavesTheStoreUninitialised)
{
    // 260 characters is the shortest path that breaks the condition; 259 would pass it and go on
    // to initialise the store for the rest of the process.
    EXPECT_TRUE(ThrowsWithText<std::runtime_error>([] { AppOptions::Initialize(std::wstring(260, L'k')); },
                                                   "appOptionsRegKey.size() < 260"));
    // The facade and the registry store guard themselves with separate state, so both are asked: a
    // refusal that came after either was set would show here.
    EXPECT_TRUE(ThrowsWithText<std::runtime_error>([] { AppOptions::GetBool("SendError", true); }, "s_pImpl"));
    EXPECT_TRUE(ThrowsWithText<std::runtime_error>([] { kStore.GetBool("SendError", true); }, "s_wasInitialized"));
}

}  // namespace
