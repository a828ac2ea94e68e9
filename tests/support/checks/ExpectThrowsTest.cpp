#include "ExpectThrows.h"
#include "NamedRow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using TestSupport::ThrowsWithText;
using TestSupport::ThrowsWithTextStart;

struct CheckCase : TestSupport::NamedRow {
    std::function<testing::AssertionResult()> check;
    bool passes;
    const char* messagePart;  // what a failure must say; "" for a passing row
};

void ThrowRuntimeError()
{
    throw std::runtime_error("disk full");
}
void ThrowWin32NotFound()
{
    throw Util::Win32Exception(L"Open failed", ERROR_FILE_NOT_FOUND);
}

// "disk ful" in TextDiffers is a proper prefix of the thrown text, so that row fails only because
// whole texts are compared. The int in NonStandardTypeThrown has no what(), so its message goes
// straight from the type to "instead of".
const CheckCase kChecks[] = {
    {"WholeTextMatches", [] { return ThrowsWithText<std::runtime_error>(ThrowRuntimeError, "disk full"); }, true, ""},
    {"DerivedTypeIsAccepted", [] { return ThrowsWithText<std::exception>(ThrowRuntimeError, "disk full"); }, true,
     ""},
    {"PrefixMatches", [] { return ThrowsWithTextStart<std::runtime_error>(ThrowRuntimeError, "disk"); }, true, ""},
    {"WideTextAndHResultMatch",
     [] {
         // The wide literal selects the wide constructor, and so the comparison with
         // Util::WhatText. The prefix stops at the line break, leaving what follows it unchecked.
         return ThrowsWithTextStart<Util::Win32Exception>(ThrowWin32NotFound, L"Open failed\r\n",
                                                          HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
     },
     true, ""},
    {"NothingThrown", [] { return ThrowsWithText<std::runtime_error>([] {}, "disk full"); }, false,
     "threw nothing; expected std::runtime_error"},
    {"OtherTypeThrown", [] { return ThrowsWithText<std::logic_error>(ThrowRuntimeError, "disk full"); }, false,
     "threw std::runtime_error with text \"disk full\" instead of std::logic_error"},
    {"NonStandardTypeThrown", [] { return ThrowsWithText<std::runtime_error>([] { throw 7; }, "7"); }, false,
     "threw int instead of std::runtime_error"},
    {"TextDiffers", [] { return ThrowsWithText<std::runtime_error>(ThrowRuntimeError, "disk ful"); }, false,
     "threw std::runtime_error with text \"disk full\"; expected the text \"disk ful\""},
    {"PrefixDiffers", [] { return ThrowsWithTextStart<std::runtime_error>(ThrowRuntimeError, "disc"); }, false,
     "expected a text starting with \"disc\""},
    {"HResultDiffers",
     [] {
         // The text matches here, so only the code can fail the check: error 2 becomes 0x80070002,
         // error 3 becomes 0x80070003.
         return ThrowsWithTextStart<Util::Win32Exception>(ThrowWin32NotFound, "Open failed",
                                                          HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
     },
     false, "and HRESULT 0x80070002; expected a text starting with \"Open failed\" and HRESULT 0x80070003"},
};

class ExpectThrows : public testing::TestWithParam<CheckCase> {};

TEST_P(ExpectThrows, PassesOnlyForTheExpectedTypeAndTextAndSaysWhatWasThrown)
{
    const CheckCase& row = GetParam();
    const testing::AssertionResult result = row.check();
    EXPECT_EQ(row.passes, static_cast<bool>(result)) << result.message();
    EXPECT_THAT(result.message(), testing::HasSubstr(row.messagePart));
}

INSTANTIATE_TEST_SUITE_P(ExpectThrows, ExpectThrows, testing::ValuesIn(kChecks), TestSupport::RowName());

}  // namespace
