/*
 * Checks Util::EqualsIgnoringCase, which compares a counted string with a null-terminated one,
 * through a table of equal and unequal pairs.
 */
#include "base/TextComparison.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ComparisonCase {
    const char* name;
    std::wstring text;
    const wchar_t* other;
    bool equal;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of its
// raw bytes.
void PrintTo(const ComparisonCase& row, std::ostream* os)
{
    *os << row.name;
}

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

INSTANTIATE_TEST_SUITE_P(TextComparison, EqualsIgnoringCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ComparisonCase>& info) { return info.param.name; });

}  // namespace
