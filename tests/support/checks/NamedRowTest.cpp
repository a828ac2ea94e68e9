#include "NamedRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::NamedRow;

// A row with more than its name, as the tables have.
struct SizedRow : NamedRow {
    int size;
    std::wstring text;
};

TEST(NamedRow, PrintsAsItsName)
{
    EXPECT_EQ("OnePage", testing::PrintToString(SizedRow{"OnePage", 4096, L"page"}));
    EXPECT_EQ("{ Empty, OnePage }",
              testing::PrintToString(std::vector<SizedRow>{{"Empty", 0, L""}, {"OnePage", 4096, L"page"}}));
}

struct InstanceNameCase : NamedRow {
    const char* rowName;
    const char* instanceName;
};

class RowName : public testing::TestWithParam<InstanceNameCase> {};

TEST_P(RowName, IsTheRowsNameInGoogleTestsCharacters)
{
    const InstanceNameCase& c = GetParam();
    const testing::TestParamInfo<SizedRow> info(SizedRow{c.rowName, 0, L""}, 3);
    EXPECT_EQ(c.instanceName, TestSupport::RowName()(info));
}

const InstanceNameCase kInstanceNames[] = {
    {"LettersDigitsAndUnderscoreStay", "Build_0_rev9", "Build_0_rev9"},
    {"SpaceAndPunctuation", "11.0.25 (x64)-beta/2", "11_0_25__x64__beta_2"},
    {"EachByteOfANonAsciiLetter", u8"\u00fcber", "__ber"},
};

INSTANTIATE_TEST_SUITE_P(NamedRow, RowName, testing::ValuesIn(kInstanceNames), TestSupport::RowName());

}  // namespace
