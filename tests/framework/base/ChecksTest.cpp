#include "base/Checks.h"
#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// Each check takes only the type it is named after: the others would convert silently
// (a HANDLE tested as a BOOL, a BOOL taken as an error status).
struct BoolCheck {
    // The helper call stands in the return type, so a rejected argument removes this overload
    // instead of stopping compilation. It is never run and needs no body.
    template <typename A>
    static auto Call(A a) -> decltype(Util::ThrowLastErrorIfFalse(a, std::wstring()));
};
struct StatusCheck {
    template <typename A>
    static auto Call(A a) -> decltype(Util::ThrowStatusIfError(a, std::wstring()));
};
struct NullCheck {
    template <typename A>
    static auto Call(A a) -> decltype(Util::ThrowLastErrorIfNull(a, std::wstring()));
};
struct InvalidHandleCheck {
    template <typename A>
    static auto Call(A a) -> decltype(Util::ThrowLastErrorIfInvalid(a, std::wstring()));
};
struct LastErrorConditionCheck {
    template <typename A>
    static auto Call(A a) -> decltype(Util::ThrowLastErrorIf(a, std::wstring()));
};
struct ErrorConditionCheck {
    template <typename A>
    static auto Call(A a) -> decltype(Util::ThrowErrorIf(a, ERROR_WRITE_FAULT, std::wstring()));
};
struct HResultCheck {
    template <typename A>
    static auto Call(A a) -> decltype(Util::ThrowHResultIfFailed(a, std::wstring()));
};

// The general answer is no; the specialization below takes over when the call to Check compiles
// for this argument.
template <typename Check, typename Argument, typename = void>
struct Takes : std::false_type {
};
template <typename Check, typename Argument>
struct Takes<Check, Argument, std::void_t<decltype(Check::Call(std::declval<Argument>()))>> : std::true_type {
};

static_assert(Takes<BoolCheck, BOOL>::value, "a BOOL");
static_assert(!Takes<BoolCheck, HANDLE>::value, "a HANDLE is no BOOL");
static_assert(!Takes<BoolCheck, const wchar_t*>::value, "a pointer is no BOOL");
static_assert(!Takes<BoolCheck, bool>::value, "a bool is no BOOL");
static_assert(!Takes<BoolCheck, LSTATUS>::value, "a status is no BOOL");
static_assert(!Takes<BoolCheck, DWORD>::value, "a length is no BOOL");
static_assert(Takes<NullCheck, HANDLE>::value, "a handle");
static_assert(Takes<NullCheck, const wchar_t*>::value, "a pointer");
static_assert(!Takes<NullCheck, BOOL>::value, "a BOOL is no pointer");
static_assert(!Takes<NullCheck, DWORD>::value, "a length is no pointer");
static_assert(Takes<StatusCheck, LSTATUS>::value, "a status");
static_assert(!Takes<StatusCheck, BOOL>::value, "a BOOL is no status");
static_assert(Takes<InvalidHandleCheck, HANDLE>::value, "a handle");
static_assert(!Takes<InvalidHandleCheck, BOOL>::value, "a BOOL is no handle");
static_assert(!Takes<InvalidHandleCheck, DWORD>::value, "a length is no handle");
static_assert(Takes<LastErrorConditionCheck, bool>::value, "a condition");
static_assert(!Takes<LastErrorConditionCheck, BOOL>::value, "a BOOL has a check of its own");
static_assert(!Takes<LastErrorConditionCheck, DWORD>::value, "a length is no condition");
static_assert(!Takes<LastErrorConditionCheck, HANDLE>::value, "a handle is no condition");
static_assert(Takes<ErrorConditionCheck, bool>::value, "a condition");
static_assert(!Takes<ErrorConditionCheck, BOOL>::value, "a BOOL is no condition");
static_assert(!Takes<ErrorConditionCheck, DWORD>::value, "a length is no condition");
static_assert(Takes<HResultCheck, HRESULT>::value, "an HRESULT");
static_assert(!Takes<HResultCheck, BOOL>::value, "a BOOL is no HRESULT");

struct CheckCase : TestSupport::NamedRow {
    // A plain function pointer suffices, because the lambdas in the table capture nothing.
    void (*check)();
    // Set just before the check. Passing rows mostly use ERROR_ACCESS_DENIED, to show that a stale
    // error alone does not make a check throw.
    DWORD lastErrorBefore;
    const char* throws;  // the exception's class, or null when the check must pass
    HRESULT hresult;
    const wchar_t* message;
    DWORD textCode;  // the code the standard error text names
};

const CheckCase kChecks[] = {
    {"TrueBoolPasses", [] { Util::ThrowLastErrorIfFalse(TRUE, L"Step"); }, ERROR_ACCESS_DENIED, nullptr, S_OK, L"",
     0},
    // Some calls report success with a non-zero value other than TRUE.
    {"AnyNonZeroBoolPasses", [] { Util::ThrowLastErrorIfFalse(2, L"Step"); }, ERROR_ACCESS_DENIED, nullptr, S_OK, L"",
     0},
    {"FalseBoolThrowsTheLastError", [] { Util::ThrowLastErrorIfFalse(FALSE, L"VerQueryValue failed"); },
     ERROR_ACCESS_DENIED, "Win32Exception", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), L"VerQueryValue failed",
     ERROR_ACCESS_DENIED},
    {"FalseBoolWithNarrowMessage", [] { Util::ThrowLastErrorIfFalse(FALSE, "Failed to set DACL"); },
     ERROR_INVALID_PARAMETER, "Win32Exception", HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), L"Failed to set DACL",
     ERROR_INVALID_PARAMETER},
    {"NonNullPasses", [] { Util::ThrowLastErrorIfNull(::GetModuleHandleW(nullptr), L"Step"); }, ERROR_ACCESS_DENIED,
     nullptr, S_OK, L"", 0},
    {"NullThrowsTheLastError",
     [] { Util::ThrowLastErrorIfNull(static_cast<HANDLE>(nullptr), "InternetOpen failed"); }, ERROR_NOT_ENOUGH_MEMORY,
     "Win32Exception", HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), L"InternetOpen failed", ERROR_NOT_ENOUGH_MEMORY},
    {"SuccessStatusPasses", [] { Util::ThrowStatusIfError(ERROR_SUCCESS, L"Step"); }, ERROR_ACCESS_DENIED, nullptr,
     S_OK, L"", 0},
    // The registry does not set the last error: the status alone is the error.
    {"ErrorStatusThrowsTheStatusNotTheLastError",
     [] { Util::ThrowStatusIfError(ERROR_FILE_NOT_FOUND, L"Failed to open key HKEY_LOCAL_MACHINE\\X"); },
     ERROR_ACCESS_DENIED, "Win32Exception", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
     L"Failed to open key HKEY_LOCAL_MACHINE\\X", ERROR_FILE_NOT_FOUND},
    {"ErrorStatusWithNoLastErrorThrowsTheStatus",
     [] { Util::ThrowStatusIfError(ERROR_MORE_DATA, L"Failed to read"); }, ERROR_SUCCESS, "Win32Exception",
     HRESULT_FROM_WIN32(ERROR_MORE_DATA), L"Failed to read", ERROR_MORE_DATA},
    // Not GetCurrentProcess's pseudo handle: its value is that of INVALID_HANDLE_VALUE.
    {"ValidHandlePasses", [] { Util::ThrowLastErrorIfInvalid(::GetCurrentThread(), L"Step"); }, ERROR_ACCESS_DENIED,
     nullptr, S_OK, L"", 0},
    // A null handle is valid here: CreateFileW's failure is INVALID_HANDLE_VALUE alone.
    {"NullHandlePasses", [] { Util::ThrowLastErrorIfInvalid(static_cast<HANDLE>(nullptr), L"Step"); },
     ERROR_ACCESS_DENIED, nullptr, S_OK, L"", 0},
    {"InvalidHandleThrowsTheLastError",
     [] { Util::ThrowLastErrorIfInvalid(INVALID_HANDLE_VALUE, L"Failed to open file 'x'"); }, ERROR_SHARING_VIOLATION,
     "Win32Exception", HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), L"Failed to open file 'x'",
     ERROR_SHARING_VIOLATION},
    {"FalseConditionPasses", [] { Util::ThrowLastErrorIf(false, L"Step"); }, ERROR_ACCESS_DENIED, nullptr, S_OK, L"",
     0},
    {"TrueConditionThrowsTheLastError", [] { Util::ThrowLastErrorIf(true, L"GetModuleFileName failed"); },
     ERROR_INSUFFICIENT_BUFFER, "Win32Exception", HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
     L"GetModuleFileName failed", ERROR_INSUFFICIENT_BUFFER},
    {"FalseErrorConditionPasses", [] { Util::ThrowErrorIf(false, ERROR_WRITE_FAULT, L"Step"); }, ERROR_ACCESS_DENIED,
     nullptr, S_OK, L"", 0},
    // The error is the one named, whatever the last error holds.
    {"TrueErrorConditionThrowsTheErrorNamed",
     [] { Util::ThrowErrorIf(true, ERROR_WRITE_FAULT, L"Failed to write x"); }, ERROR_ACCESS_DENIED, "Win32Exception",
     HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), L"Failed to write x", ERROR_WRITE_FAULT},
    {"SOkPasses", [] { Util::ThrowHResultIfFailed(S_OK, L"Step"); }, ERROR_ACCESS_DENIED, nullptr, S_OK, L"", 0},
    {"SFalsePasses", [] { Util::ThrowHResultIfFailed(S_FALSE, L"Step"); }, ERROR_ACCESS_DENIED, nullptr, S_OK, L"",
     0},
    {"FailedHResultThrowsIt", [] { Util::ThrowHResultIfFailed(E_NOINTERFACE, L"Module load failed"); },
     ERROR_ACCESS_DENIED, "HRESULTException", E_NOINTERFACE, L"Module load failed",
     static_cast<DWORD>(E_NOINTERFACE)},
};

// A message handed over as a function is built only when the check fails, and only after
// the error was read: building it may change the last error.
struct BuiltMessageCase : TestSupport::NamedRow {
    // Receives the builder from the test, which can thus count its calls.
    void (*check)(const std::function<std::wstring()>& build);
    bool fails;
    HRESULT hresult;
};

const BuiltMessageCase kBuiltMessages[] = {
    {"FalseBool", [](const auto& build) { Util::ThrowLastErrorIfFalse(FALSE, build); }, true,
     HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {"TrueBool", [](const auto& build) { Util::ThrowLastErrorIfFalse(TRUE, build); }, false, S_OK},
    {"Null", [](const auto& build) { Util::ThrowLastErrorIfNull(static_cast<void*>(nullptr), build); }, true,
     HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {"NotNull", [](const auto& build) { Util::ThrowLastErrorIfNull(::GetModuleHandleW(nullptr), build); }, false,
     S_OK},
    {"ErrorStatus", [](const auto& build) { Util::ThrowStatusIfError(ERROR_FILE_NOT_FOUND, build); }, true,
     HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    {"SuccessStatus", [](const auto& build) { Util::ThrowStatusIfError(ERROR_SUCCESS, build); }, false, S_OK},
    {"InvalidHandle", [](const auto& build) { Util::ThrowLastErrorIfInvalid(INVALID_HANDLE_VALUE, build); }, true,
     HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {"TrueCondition", [](const auto& build) { Util::ThrowLastErrorIf(true, build); }, true,
     HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {"FalseCondition", [](const auto& build) { Util::ThrowLastErrorIf(false, build); }, false, S_OK},
    {"TrueErrorCondition", [](const auto& build) { Util::ThrowErrorIf(true, ERROR_FILE_CORRUPT, build); }, true,
     HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT)},
    {"FailedHResult", [](const auto& build) { Util::ThrowHResultIfFailed(E_NOINTERFACE, build); }, true,
     E_NOINTERFACE},
    {"SFalse", [](const auto& build) { Util::ThrowHResultIfFailed(S_FALSE, build); }, false, S_OK},
};

class ChecksWithBuiltMessage : public testing::TestWithParam<BuiltMessageCase> {};

// The builder changes the last error, so a helper that built the message first would report
// ERROR_INVALID_HANDLE and miss the expected HRESULT.
TEST_P(ChecksWithBuiltMessage, BuildItOnlyOnFailureAfterReadingTheError)
{
    const BuiltMessageCase& row = GetParam();
    int builds = 0;
    const std::function<std::wstring()> build = [&] {
        ++builds;
        ::SetLastError(ERROR_INVALID_HANDLE);  // what a message's own calls may do
        return std::wstring(L"Failed to open key ") + L"HKEY_LOCAL_MACHINE\\X";
    };
    ::SetLastError(ERROR_ACCESS_DENIED);
    try {
        row.check(build);
        // Reached when nothing was thrown, which is right for passing rows. An exception of
        // another kind is not caught here and fails the test through GoogleTest.
        EXPECT_FALSE(row.fails) << "nothing was thrown";
    } catch (const Util::Exception& e) {
        EXPECT_TRUE(row.fails) << "threw " << e.what();
        EXPECT_EQ(row.hresult, e.GetHResult());
        // Searches for the message instead of comparing the whole text, which holds more than the
        // message.
        EXPECT_NE(std::wstring::npos, Util::GetExceptionText(e).find(L"Failed to open key HKEY_LOCAL_MACHINE\\X"));
    }
    // Checked on both paths: a passing check must not build the message, a failing one builds it
    // exactly once.
    EXPECT_EQ(row.fails ? 1 : 0, builds);
}

INSTANTIATE_TEST_SUITE_P(Checks, ChecksWithBuiltMessage, testing::ValuesIn(kBuiltMessages), TestSupport::RowName());

// Names the dynamic type of an exception caught by its base. Returning std::string makes the
// comparison with the table's char pointer one of text, not of addresses.
std::string ClassOf(const Util::Exception& e)
{
    if (dynamic_cast<const Util::Win32Exception*>(&e))
        return "Win32Exception";
    if (dynamic_cast<const Util::HRESULTException*>(&e))
        return "HRESULTException";
    return "Exception";
}

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, ThrowOnlyOnFailureWithTheStandardErrorText)
{
    const CheckCase& row = GetParam();
    ::SetLastError(row.lastErrorBefore);
    try {
        row.check();
        EXPECT_EQ(nullptr, row.throws) << "nothing was thrown";
    } catch (const Util::Exception& e) {
        // Must end the test here: the next line would otherwise compare a null pointer with a
        // string.
        ASSERT_NE(nullptr, row.throws) << "threw " << e.what();
        EXPECT_EQ(row.throws, ClassOf(e));
        EXPECT_EQ(row.hresult, e.GetHResult());
        // The expected text comes from the same formatter the program uses, so the comparison does
        // not depend on the language of the system's messages.
        EXPECT_EQ(Util::FormatErrorText(row.message, row.textCode), Util::GetExceptionText(e));
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, Checks, testing::ValuesIn(kChecks), TestSupport::RowName());

}  // namespace
