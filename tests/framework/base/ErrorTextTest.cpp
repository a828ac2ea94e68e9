#include "base/ErrorText.h"
#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The system's own text for a code, fetched independently of the code under test.
std::wstring SystemText(DWORD code)
{
    wchar_t text[512] = {};
    // Language 0x409 is US English. On failure the length is 0, which makes the result empty for
    // an unknown code.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                          0x409, text, 512, nullptr);
    return std::wstring(text, length);
}

struct ErrorTextCase : TestSupport::NamedRow {
    std::wstring message;
    DWORD code;
    // The whole expected text when systemHasText is false.
    std::wstring expectedBeforeSystemText;
    bool systemHasText;
};

// Test listings name the row, not its bytes.
const ErrorTextCase kCases[] = {
    {"CodeZeroLeavesMessageUnchanged", L"Nothing failed", 0, L"Nothing failed", false},
    {"MessageGetsLineBreakBeforeCode", L"InternetOpen failed", 2, L"InternetOpen failed\r\nError = 2", true},
    {"MessageEndingInSpaceKeepsCodeOnItsLine", L"Failed: ", 2, L"Failed: Error = 2", true},
    {"EmptyMessageGetsNoLineBreak", L"", 5, L"Error = 5", true},
    {"LargestDecimalCode", L"m", 0xFFFF, L"m\r\nError = 65535", false},
    {"SmallestHexCode", L"m", 0x10000, L"m\r\nError = 0x10000", false},
    {"HResultInLowerCaseHex", L"Module load failed", 0x80004005, L"Module load failed\r\nError = 0x80004005", true},
    {"HexWithoutLeadingZeros", L"m", 0x00ABCDEF, L"m\r\nError = 0xabcdef", false},
};

class FormatErrorTextCase : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(FormatErrorTextCase, BuildsTheStandardText)
{
    const ErrorTextCase& c = GetParam();
    const std::wstring systemText = SystemText(c.code);
    // Code 0 is left out because its row says only that nothing is appended, whatever text the
    // system has for it.
    if (c.code != 0) {
        ASSERT_EQ(c.systemHasText, !systemText.empty()) << "the row assumes otherwise of the system";
    }
    // For "Failed: " and code 2 this gives "Failed: Error = 2 : " and then the system's sentence.
    const std::wstring expected = c.systemHasText ? c.expectedBeforeSystemText + L" : " + systemText
                                                  : c.expectedBeforeSystemText;
    EXPECT_EQ(expected, Util::FormatErrorText(c.message, c.code));
}

INSTANTIATE_TEST_SUITE_P(ErrorText, FormatErrorTextCase, testing::ValuesIn(kCases), TestSupport::RowName());

// The code's text is whole: the system's sentence with its closing full stop and line
// break, in US English (both Windows and Wine name the file in it).
TEST(SystemMessageText, IsTheWholeEnglishSentenceWithItsLineBreak)
{
    const std::wstring text = Util::GetSystemMessageText(ERROR_FILE_NOT_FOUND);
    // At least one character before the three closing ones; it also keeps size() - 3 below from
    // wrapping round.
    ASSERT_GE(text.size(), 4u);
    EXPECT_NE(std::wstring::npos, text.find(L"ile")) << "names the file";
    EXPECT_EQ(L".\r\n", text.substr(text.size() - 3)) << "ends with the full stop and the line break";
}

TEST(SystemMessageText, OfAnUnknownCodeIsEmpty)
{
    EXPECT_EQ(L"", Util::GetSystemMessageText(0x00ABCDEF));
}

}  // namespace
