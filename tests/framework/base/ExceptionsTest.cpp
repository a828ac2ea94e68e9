#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "support/checks/NamedRow.h"
#include "support/processes/DebugOutputListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using Util::FormatErrorText;
using Util::GetExceptionText;

struct Win32CodeCase : TestSupport::NamedRow {
    DWORD error;
    HRESULT expected;
};

// Test listings name the row, not its bytes.
const Win32CodeCase kWin32Codes[] = {
    {"AccessDenied", ERROR_ACCESS_DENIED, static_cast<HRESULT>(0x80070005)},
    {"WinINetCode", 12007, static_cast<HRESULT>(0x80072EE7)},
    {"ZeroBecomesEFail", 0, E_FAIL},
    {"NotMaskedTo16Bits", 0x12345678, static_cast<HRESULT>(0x92375678)},
};

class Win32ExceptionCode : public testing::TestWithParam<Win32CodeCase> {};

TEST_P(Win32ExceptionCode, CarriesTheErrorAsHResult)
{
    const Util::Win32Exception e(L"step failed", GetParam().error);
    EXPECT_EQ(GetParam().expected, e.GetHResult());
}

INSTANTIATE_TEST_SUITE_P(Exceptions, Win32ExceptionCode, testing::ValuesIn(kWin32Codes), TestSupport::RowName());

TEST(Exceptions, Win32ExceptionTextIsTheUtf8ErrorText)
{
    const Util::Win32Exception e(L"Failed to open file 'caf\u00E9'", ERROR_FILE_NOT_FOUND);
    const std::string text = e.what();
    EXPECT_EQ(0u, text.find("Failed to open file 'caf\xC3\xA9'\r\nError = 2")) << text;
    // The system's text follows; its words are Windows' (or Wine's) own.
    EXPECT_EQ(0u, GetExceptionText(e).find(L"Failed to open file 'caf\u00E9'\r\nError = 2 : ")) << text;
    EXPECT_EQ(text, Util::WideToUtf8(GetExceptionText(e)));
}

TEST(Exceptions, Win32ExceptionWidensNarrowMessageFromAnsiCodePage)
{
    const Util::Win32Exception e(std::string("Failed to open key caf\xE9"), 0);
    EXPECT_EQ(L"Failed to open key caf\u00E9", GetExceptionText(e));
    EXPECT_EQ(E_FAIL, e.GetHResult());
}

TEST(Exceptions, HResultExceptionKeepsItsCodeAndWritesItAfterTheMessage)
{
    const Util::HRESULTException e(L"Stream failed", E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, e.GetHResult());
    EXPECT_EQ(0u, std::string(e.what()).find("Stream failed\r\nError = 0x8007000e")) << e.what();
}

TEST(Exceptions, BaseExceptionTakesTheMessageAsItIs)
{
    // S_OK stays as given here, unlike the zero error of a Win32Exception, which becomes E_FAIL.
    const Util::Exception e(L"plain \u00E9", S_OK);
    EXPECT_STREQ("plain \xC3\xA9", e.what());
    EXPECT_EQ(S_OK, e.GetHResult());
}

struct DebugOutputCase : TestSupport::NamedRow {
    // Builds a temporary and drops it without throwing, so the output can come only from its
    // construction or destruction.
    std::function<void()> construct;
    std::wstring expectedOutput;
};

// Test listings name the row, not its bytes.
const DebugOutputCase kDebugOutputCases[] = {
    {"Exception", [] { Util::Exception(L"base \u00E9", E_FAIL); }, L"base \u00E9"},
    {"Win32Exception", [] { Util::Win32Exception(L"InternetOpen failed", 12007); },
     FormatErrorText(L"InternetOpen failed", 12007)},
    {"HRESULTException", [] { Util::HRESULTException(L"Module load failed", E_FAIL); },
     FormatErrorText(L"Module load failed", E_FAIL)},
};

class ExceptionDebugOutput : public testing::TestWithParam<DebugOutputCase> {};

TEST_P(ExceptionDebugOutput, MessageIsWrittenWhenConstructed)
{
    // Must exist before construct() runs, or the text would be written with nobody listening.
    TestSupport::DebugOutputListener listener;
    GetParam().construct();
    const auto texts = listener.Texts();
    // A search rather than a comparison of the whole list, so other texts the listener picked up
    // do no harm.
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), GetParam().expectedOutput))
        << texts.size() << " texts seen";
}

INSTANTIATE_TEST_SUITE_P(Exceptions, ExceptionDebugOutput, testing::ValuesIn(kDebugOutputCases),
                         TestSupport::RowName());

class NullWhatException : public std::exception {
public:
    const char* what() const noexcept override { return nullptr; }
};

TEST(Exceptions, ExceptionTextOfForeignExceptions)
{
    EXPECT_EQ(L"plain", GetExceptionText(std::runtime_error("plain")));
    // The text the Microsoft runtime's what() gives for an exception without a message.
    EXPECT_EQ(L"Unknown exception", GetExceptionText(std::exception()));
    EXPECT_EQ(L"", GetExceptionText(NullWhatException()));
    EXPECT_EQ(L"bad input", GetExceptionText(Util::InvalidDataException("bad input")));
}

TEST(Exceptions, ExceptionTextRoundTripsBasicPlaneAndReplacesOthers)
{
    EXPECT_EQ(L"\u00E9\u4E2D", GetExceptionText(Util::Exception(L"\u00E9\u4E2D", E_FAIL)));
    // The surrogate pair is one character outside the basic plane, and each of its two units
    // becomes a '?'. The literal is split because a 'b' right after \xDE00 would be read as
    // another hex digit.
    EXPECT_EQ(L"a??b", GetExceptionText(Util::Exception(L"a\xD83D\xDE00"
                                                        L"b",
                                                        E_FAIL)));
}

}  // namespace
