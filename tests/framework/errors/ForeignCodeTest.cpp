/*
 * Checks each way a body run by Util::CallForeignCode can end. A plain return passes through, a
 * C++ exception raised as another compiler would raise it becomes a Util::Exception with E_FAIL,
 * and our own C++ exceptions leave with their type and text intact. Other structured exceptions
 * come from a table of rows, with an outer Util::RunInSehFrame around the call to catch them and
 * record the code that arrives.
 */
#include "errors/ForeignCode.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ForeignCxxException.h"
#include "support/processes/HardwareFaults.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using TestSupport::RaiseForeignCxxException;

constexpr DWORD kOtherRaisedCode = 0xE0001234;

TEST(ForeignCode, ForeignCxxExceptionBecomesOurExceptionWithEFail)
{
    // Stays false only when the raise leaves the body at once; a call that handled the exception
    // and resumed the body would set it.
    bool bodyFinished = false;
    auto body = [&] {
        RaiseForeignCxxException();
        bodyFinished = true;
    };
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Exception>([&] { Util::CallForeignCode(L"InitVantrel", body); },
                                                             "InitVantrel threw a C++ exception of another compiler",
                                                             E_FAIL));
    EXPECT_FALSE(bodyFinished);
}

TEST(ForeignCode, EveryForeignExceptionOfALongRunIsCaught)
{
    // Counts conversions over many rounds, so a failure that builds up from one catch to the next
    // shows as a lower count or as another exception leaving the loop.
    int caught = 0;
    for (int i = 0; i < 2000; ++i) {
        try {
            Util::CallForeignCode(L"engine", [] { RaiseForeignCxxException(); });
        } catch (const Util::Exception&) {
            ++caught;
        }
    }
    EXPECT_EQ(2000, caught);
}

TEST(ForeignCode, BodyThatReturnsRunsOnceAndThrowsNothing)
{
    int runs = 0;
    EXPECT_NO_THROW(Util::CallForeignCode(L"engine", [&] { ++runs; }));
    EXPECT_EQ(1, runs);
}

TEST(ForeignCode, OurOwnCxxExceptionLeavesAsItself)
{
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::logic_error>(
        [] { Util::CallForeignCode(L"engine", [] { throw std::logic_error("ours"); }); }, "ours"));
}

// Structured exceptions other than a foreign throw reach the handlers outside the call,
// as they would reach the top-level filter of a browser.
const TestSupport::RaisedFault kPassing[] = {
    {"AccessViolation", TestSupport::WriteThroughNullPointer, EXCEPTION_ACCESS_VIOLATION, true},
    {"IntegerDivideByZero", TestSupport::DivideIntegerByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, true},
    {"OtherRaisedException", [] { ::RaiseException(kOtherRaisedCode, 0, 0, nullptr); }, kOtherRaisedCode, false},
};

class ForeignCodePassing : public testing::TestWithParam<TestSupport::RaisedFault> {};

TEST_P(ForeignCodePassing, ReachesTheOuterHandlerUntouched)
{
    const TestSupport::RaisedFault& row = GetParam();
    auto guarded = [&] { Util::CallForeignCode(L"engine", row.raise); };
    // Takes whatever arrives, so the code recorded below decides whether it is the right
    // exception.
    auto takeAll = [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; };
    DWORD code = 0;
    EXPECT_TRUE(Util::RunInSehFrame(guarded, takeAll, &code));
    EXPECT_EQ(row.DeliveredCode(), code);
}

INSTANTIATE_TEST_SUITE_P(ForeignCode, ForeignCodePassing, testing::ValuesIn(kPassing), TestSupport::RowName());

}  // namespace
