#include "base/TextConversion.h"
#include "support/checks/NamedRow.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <string>

namespace {

using Util::AnsiToWide;
using Util::Utf8ToWide;
using Util::WideToAnsi;
using Util::WideToUtf8;

struct Utf8Case : TestSupport::NamedRow {
    std::string bytes;
    std::wstring expected;
};

// Test listings name the row, not its bytes.
// Every row is one rule of the repair: valid sequences pass, each invalid one is one '?'.
// clang-format off
const Utf8Case kUtf8Cases[] = {
    {"Empty", "", L""},
    {"Ascii", "abc", L"abc"},
    {"EmbeddedNul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    {"TwoByteSequence", "\xC3\xA9", L"\u00E9"},
    {"ThreeByteSequence", "\xE2\x82\xAC", L"\u20AC"},
    {"FourByteSequenceBecomesSurrogatePair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
    {"OverlongNul", "\xC0\x80", L"?"},
    {"OverlongThreeByte", "\xE0\x80\x80", L"?"},
    {"OverlongFourByte", "\xF0\x8F\xBF\xBF", L"?"},
    {"EncodedSurrogate", "\xED\xA0\x80", L"?"},
    {"AboveU10FFFF", "\xF4\x90\x80\x80", L"?"},
    {"InvalidLeadByteFF", "A\xFF" "B", L"A?B"},
    {"StrayContinuationByte", "\x80" "A", L"?A"},
    {"FiveByteLeadIsOneReplacementPerByte", "\xF8\x88\x80\x80\x80", L"?????"},
    {"BadFollowingByteSkipsOnlyItsContinuations", "\xE2\x82" "A", L"?A"},
    {"CutOffAtEnd", "\xE2\x82", L"?"},
    {"CutOffFourByteAfterText", "A\xF0\x9F\x98", L"A?"},
    {"LoneLeadAtEnd", "A\xC3", L"A?"},
    // A lead byte near the end is cut off only when nothing but continuation bytes
    // follows it; otherwise it is a bad sequence and the text goes on after it.
    {"Latin1TextNearTheEnd", "caf\xE9!", L"caf?!"},
    {"ShortLeadBeforeText", "A\xE2" "B", L"A?B"},
    {"ShortFourByteLeadBeforeText", "\xF0\x9F" "A", L"?A"},
    {"ShortSequenceThenValidOne", "\xF0\xC3\xA9", L"?\u00E9"},
    {"ValidAroundInvalid", "\xC3\xA9\xFF\xC3\xA9", L"\u00E9?\u00E9"},
};
// clang-format on

class Utf8ToWideRepair : public testing::TestWithParam<Utf8Case> {};

// A four-byte row shows the surrogate arithmetic: F0 9F 98 80 is U+1F600; less 0x10000 that leaves
// 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
TEST_P(Utf8ToWideRepair, DecodesOrReplacesEachSequence)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(c.expected, Utf8ToWide(c.bytes));
    EXPECT_EQ(c.expected, Utf8ToWide(c.bytes.data(), c.bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(TextConversion, Utf8ToWideRepair, testing::ValuesIn(kUtf8Cases), TestSupport::RowName());

struct WideCase : TestSupport::NamedRow {
    std::wstring text;
    std::string expected;
};

// Test listings name the row, not its bytes.
const WideCase kWideToUtf8Cases[] = {
    {"Empty", L"", ""},
    {"Ascii", L"abc", "abc"},
    {"EmbeddedNul", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    {"LargestTwoByte", L"\u07FF", "\xDF\xBF"},
    {"SmallestThreeByte", L"\u0800", "\xE0\xA0\x80"},
    {"LargestUnit", L"\uFFFF", "\xEF\xBF\xBF"},
    {"SurrogatePairUnitByUnit", L"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80"},
};

class WideToUtf8Encoding : public testing::TestWithParam<WideCase> {};

TEST_P(WideToUtf8Encoding, EncodesEveryUnitOnItsOwn)
{
    const WideCase& c = GetParam();
    EXPECT_EQ(c.expected, WideToUtf8(c.text));
    EXPECT_EQ(c.expected, WideToUtf8(c.text.data(), c.text.size()));
}

INSTANTIATE_TEST_SUITE_P(TextConversion, WideToUtf8Encoding, testing::ValuesIn(kWideToUtf8Cases),
                         TestSupport::RowName());

TEST(TextConversion, BasicMultilingualPlaneSurvivesUtf8RoundTrip)
{
    std::wstring everyUnit;
    // NUL is left out here and has its own table rows. The surrogates D800 to DFFF are skipped
    // because their three-byte forms are decoded as '?', so they cannot survive the trip.
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        if (u < 0xD800 || u > 0xDFFF)
            everyUnit += static_cast<wchar_t>(u);
    }
    EXPECT_EQ(everyUnit, Utf8ToWide(WideToUtf8(everyUnit)));
}

TEST(TextConversion, CharacterOutsideBasicPlaneComesBackAsTwoReplacements)
{
    // Each half of the pair is written as its own three-byte sequence, and the decoder rejects
    // both, hence two '?' and not one.
    EXPECT_EQ(L"x??y", Utf8ToWide(WideToUtf8(L"x\xD83D\xDE00y")));
}

// The tests run on code page 1252, Wine's default and a Western Windows default; CTest
// runs the ANSI conversions' tests once more on code page 932 (base_tests.cp932), and says
// so in VANTREL_TEST_ANSI_CODE_PAGE.
UINT AnsiCodePageOfThisRun()
{
    const char* named = std::getenv("VANTREL_TEST_ANSI_CODE_PAGE");
    return named ? static_cast<UINT>(std::strtoul(named, nullptr, 10)) : 1252u;
}

TEST(TextConversion, AnsiCodePageIsTheOneTheseTestsAssume)
{
    ASSERT_EQ(AnsiCodePageOfThisRun(), ::GetACP());
}

// On code page 932 (Japanese, double-byte characters) a conversion keeps the C library's
// result of the whole text only when it has one unit per input unit.
struct CodePage932Case : TestSupport::NamedRow {
    std::wstring wide;
    std::string ansi;
    bool loneLeadByte;  // the C library is asked about a lead byte on its own
};

const CodePage932Case kWideToCodePage932[] = {
    // The two bytes of U+4E2D fill the count of two; the 'a' no longer fits.
    {"DoubleByteCharacterFillsTheCount", L"\u4E2Da", "\x92\x86", false},
    {"TwoDoubleByteCharactersGiveTheFirst", L"\u4E2D\u4E2D", "\x92\x86", false},
    {"DoubleByteCharacterThatDoesNotFit", L"a\u4E2D", "a?", false},
    {"DoubleByteCharacterAlone", L"\u4E2D", "?", false},
    {"SingleByteKatakana", L"\uFF71a",
     "\xB1"
     "a",
     false},
    {"CharacterTheCodePageLacks", L"\u0101\u4E2D", "??", false},
    {"EmbeddedNul", std::wstring(L"\u4E2D\0a", 3), std::string("?\0a", 3), false},
};

const CodePage932Case kCodePage932ToWide[] = {
    {"DoubleByteCharacterIsTwoReplacements", L"??", "\x92\x86", true},
    {"DoubleByteCharacterAfterText", L"a??", "a\x92\x86", true},
    {"LoneLeadByte", L"a?", "a\x92", true},
    {"SingleByteKatakana", L"\uFF71\uFF72", "\xB1\xB2", false},
    {"EmbeddedNul", std::wstring(L"\uFF71\0a", 3), std::string("\xB1\0a", 3), false},
};

class CodePage932 : public testing::TestWithParam<CodePage932Case> {
protected:
    void SetUp() override
    {
        if (::GetACP() != 932)
            GTEST_SKIP() << "for code page 932 (base_tests.cp932)";
        if (GetParam().loneLeadByte && TestSupport::RunningUnderWine())
            GTEST_SKIP() << TestSupport::kWineLoneLeadByteGap;
    }
};

class WideToCodePage932 : public CodePage932 {};

TEST_P(WideToCodePage932, KeepsTheWholeConversionOnlyWhenItFillsTheCount)
{
    EXPECT_EQ(GetParam().ansi, WideToAnsi(GetParam().wide));
}

INSTANTIATE_TEST_SUITE_P(TextConversion, WideToCodePage932, testing::ValuesIn(kWideToCodePage932),
                         TestSupport::RowName());

class CodePage932ToWide : public CodePage932 {};

TEST_P(CodePage932ToWide, GivesOneUnitPerByteUnlessEveryCharacterIsOneByte)
{
    EXPECT_EQ(GetParam().wide, AnsiToWide(GetParam().ansi));
    EXPECT_EQ(GetParam().wide, AnsiToWide(GetParam().ansi.data(), GetParam().ansi.size()));
}

INSTANTIATE_TEST_SUITE_P(TextConversion, CodePage932ToWide, testing::ValuesIn(kCodePage932ToWide),
                         TestSupport::RowName());

std::wstring SystemAnsiToWide(const std::string& text)
{
    // One wide unit per byte is enough room on a single-byte code page. A failed call returns 0
    // and so gives an empty string.
    std::wstring result(text.size(), L'\0');
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &result[0],
                                        static_cast<int>(result.size()));
    result.resize(n > 0 ? n : 0);
    return result;
}

TEST(TextConversion, AnsiToWideOfCodePageTextMatchesTheSystem)
{
    std::string printable;
    for (int b = 0x20; b <= 0x7E; ++b)
        printable += static_cast<char>(b);
    // Bytes 0x80 to 0x9F are left out of the loops because code page 1252 does not define all of
    // them; three defined ones are added by hand below.
    for (int b = 0xA0; b <= 0xFF; ++b)
        printable += static_cast<char>(b);
    printable += "\x80\x85\x99";  // euro sign, ellipsis, trade mark
    EXPECT_EQ(SystemAnsiToWide(printable), AnsiToWide(printable));
    EXPECT_EQ(SystemAnsiToWide(printable), AnsiToWide(printable.data(), printable.size()));
}

TEST(TextConversion, AnsiToWideKeepsOneUnitPerByteAroundEmbeddedNul)
{
    const std::string text("caf\xE9\0z", 6);
    EXPECT_EQ(std::wstring(L"caf\u00E9\0z", 6), AnsiToWide(text));
}

TEST(TextConversion, WideToAnsiOfCodePageTextMatchesTheSystem)
{
    // The expected bytes are split after \xDF because the following 'e' would otherwise be read as
    // a further hex digit.
    const std::wstring text = L"Gr\u00FC\u00DFe \u20AC 10 \u2122";
    EXPECT_EQ("Gr\xFC\xDF"
              "e \x80 10 \x99",
              WideToAnsi(text));
}

TEST(TextConversion, WideToAnsiReplacesMissingCharactersAndKeepsLength)
{
    EXPECT_EQ("a?b", WideToAnsi(L"a\u4E2Db"));
    // Replacement works per unit, so a surrogate pair costs two '?' and four units still give four
    // bytes.
    EXPECT_EQ("x??y", WideToAnsi(L"x\xD83D\xDE00y"));
}

TEST(TextConversion, WideToAnsiKeepsOneBytePerUnitAroundEmbeddedNul)
{
    EXPECT_EQ(std::string("a\0\xE9?", 4), WideToAnsi(std::wstring(L"a\0\u00E9\u4E2D", 4)));
}

TEST(TextConversion, EmptyInputGivesEmptyOutput)
{
    EXPECT_EQ(L"", AnsiToWide(std::string()));
    // A null pointer is accepted when the length is zero.
    EXPECT_EQ(L"", AnsiToWide(nullptr, 0));
    EXPECT_EQ("", WideToAnsi(std::wstring()));
    EXPECT_EQ("", WideToUtf8(std::wstring()));
    EXPECT_EQ(L"", Utf8ToWide(std::string()));
}

TEST(TextConversion, AnsiConversionsLeaveTheThreadOnTheGlobalLocale)
{
    AnsiToWide(std::string("abc"));
    // An argument of 0 only reads the mode. If a conversion left a thread-specific locale on,
    // later global setlocale calls would no longer reach this thread.
    EXPECT_EQ(_DISABLE_PER_THREAD_LOCALE, _configthreadlocale(0));
    WideToAnsi(L"a\u4E2Db");
    EXPECT_EQ(_DISABLE_PER_THREAD_LOCALE, _configthreadlocale(0));
}

TEST(TextConversion, AnsiConversionsKeepTheLastError)
{
    ::SetLastError(1234);
    // Bytes 81 and 8D have no character in code page 1252, so this input also covers text the code
    // page does not define. The marker value is not set again before the second conversion, so it
    // has to outlast both.
    AnsiToWide(std::string("\x81\x8D", 2));
    EXPECT_EQ(1234u, ::GetLastError());
    WideToAnsi(L"\u4E2D");
    EXPECT_EQ(1234u, ::GetLastError());
}

}  // namespace
