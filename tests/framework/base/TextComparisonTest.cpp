#include "base/TextComparison.h"
#include "support/checks/NamedRow.h"
#include "support/checks/RandomInput.h"

#include <boost/algorithm/string/compare.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <locale>
#include <string>

namespace {

struct ComparisonCase : TestSupport::NamedRow {
    std::wstring text;
    const wchar_t* other;
    bool equal;
};

// The EmbeddedNul text has 14 units: 12 of the name, a NUL and an 'x'. A comparison that stopped
// at the NUL would call it equal.
const ComparisonCase kCases[] = {
    {"SameLetters", L"explorer.exe", L"explorer.exe", true},
    {"OtherCase", L"EXPLORER.Exe", L"explorer.exe", true},
    {"LettersBeyondAscii", L"\u00C9T\u00C9.EXE", L"\u00E9t\u00E9.exe", true},
    {"Prefix", L"explorer.ex", L"explorer.exe", false},
    {"Longer", L"explorer.exe2", L"explorer.exe", false},
    {"EmbeddedNul", std::wstring(L"explorer.exe\0x", 14), L"explorer.exe", false},
    {"BothEmpty", L"", L"", true},
    {"OtherLetter", L"iexplore.exe", L"explorer.exe", false},
};

class EqualsIgnoringCaseTest : public testing::TestWithParam<ComparisonCase> {};

TEST_P(EqualsIgnoringCaseTest, ComparesEveryUnitIgnoringCase)
{
    EXPECT_EQ(GetParam().equal, Util::EqualsIgnoringCase(GetParam().text, GetParam().other));
}

INSTANTIATE_TEST_SUITE_P(TextComparison, EqualsIgnoringCaseTest, testing::ValuesIn(kCases), TestSupport::RowName());

// IsEqualUpperCased stands in for Boost's predicate on the classic locale: for every
// character, against itself, its upper- and lower-case forms in that locale and in the C
// library, the same letter with bit 5 flipped, and random others, both give one answer.
template <typename Char, typename Unsigned>
void ExpectSameAnswersAsTheClassicLocale(unsigned last)
{
    const std::locale classic = std::locale::classic();
    const auto& ctype = std::use_facet<std::ctype<Char>>(classic);
    const boost::algorithm::is_iequal withLocale(classic);
    const Util::IsEqualUpperCased withoutLocale;
    TestSupport::RandomInput random;
    for (unsigned value = 0; value <= last; ++value) {
        const Char c = static_cast<Char>(value);
        const Char others[] = {c,
                               ctype.toupper(c),
                               ctype.tolower(c),
                               static_cast<Char>(value ^ 0x20),
                               static_cast<Char>(std::towupper(static_cast<Unsigned>(c))),
                               static_cast<Char>(std::towlower(static_cast<Unsigned>(c))),
                               static_cast<Char>(random.Below(last + 1))};
        for (Char other : others) {
            ASSERT_EQ(withLocale(c, other), withoutLocale(c, other))
                << "characters " << value << " and " << static_cast<unsigned>(static_cast<Unsigned>(other));
        }
    }
}

// The C library's locale of the thread: "C", or the ANSI code page's, whose letters beyond
// ASCII have upper-case forms there.
class CLibraryLocale {
public:
    explicit CLibraryLocale(const char* name)
    {
        _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        std::setlocale(LC_ALL, name);
    }
    ~CLibraryLocale() { _configthreadlocale(_DISABLE_PER_THREAD_LOCALE); }
    CLibraryLocale(const CLibraryLocale&) = delete;
    CLibraryLocale& operator=(const CLibraryLocale&) = delete;
};

TEST(TextComparison, IsEqualUpperCasedAnswersAsTheClassicLocaleForEveryChar)
{
    for (const char* name : {"C", ".ACP"}) {
        SCOPED_TRACE(name);
        const CLibraryLocale locale(name);
        ExpectSameAnswersAsTheClassicLocale<char, unsigned char>(0xFF);
    }
}

TEST(TextComparison, IsEqualUpperCasedAnswersAsTheClassicLocaleForEveryUtf16Unit)
{
    for (const char* name : {"C", ".ACP"}) {
        SCOPED_TRACE(name);
        const CLibraryLocale locale(name);
        ExpectSameAnswersAsTheClassicLocale<wchar_t, unsigned short>(0xFFFF);
    }
}

}  // namespace
