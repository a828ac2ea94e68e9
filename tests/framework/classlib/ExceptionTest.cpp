#include "classlib/CException.h"
#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct MessageCase : TestSupport::NamedRow {
    CException* (*make)();
    const wchar_t* text;
};

const MessageCase kMessages[] = {
    {"Resource", [] { return static_cast<CException*>(new CResourceException); },
     L"A required resource was unavailable."},
    {"Memory", [] { return static_cast<CException*>(new CMemoryException); }, L"Out of memory."},
};

class ExceptionMessage : public testing::TestWithParam<MessageCase> {};

using OwnedException = std::unique_ptr<CException, void (*)(CException*)>;

OwnedException Make(const MessageCase& row)
{
    return OwnedException(row.make(), [](CException* e) { e->Delete(); });
}

TEST_P(ExceptionMessage, IsTheKindsTextWithoutAHelpContext)
{
    const OwnedException e = Make(GetParam());
    wchar_t text[256];
    // The 99 must be overwritten: an output that the call left alone would not be the expected 0.
    UINT help = 99;
    EXPECT_TRUE(e->GetErrorMessage(text, 256, &help));
    EXPECT_EQ(std::wstring(GetParam().text), text);
    EXPECT_EQ(0u, help);
}

TEST_P(ExceptionMessage, LongTextIsCutToTheBuffer)
{
    const OwnedException e = Make(GetParam());
    // The buffer starts without a terminator, so the comparison works only if the cut text gets
    // one: "Out of memory." becomes "Out o" and a null.
    wchar_t text[6] = {L'x', L'x', L'x', L'x', L'x', L'x'};
    EXPECT_TRUE(e->GetErrorMessage(text, 6));
    EXPECT_EQ(std::wstring(GetParam().text).substr(0, 5), text);
    // With no room even for a terminator, the call must report failure.
    EXPECT_FALSE(e->GetErrorMessage(text, 0));
}

INSTANTIATE_TEST_SUITE_P(Exception, ExceptionMessage, testing::ValuesIn(kMessages), TestSupport::RowName());

}  // namespace
