/*
 * Runs callables under a structured-exception filter and checks what comes back. Each body faults,
 * throws or returns, and the filter's answer decides what follows: take the exception, resume the
 * body, or pass the search to the next frame out. The call's result says whether this frame took
 * the exception, and the optional code receives what was taken. The last tests cover the companion
 * call, whose handler runs when an exception unwinds its frame.
 */
#include "errors/SehFrame.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/processes/HardwareFaults.h"
#include "support/processes/TestThread.h"

#include <gtest/gtest.h>

#include <intrin.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace {

using Util::RunInSehFrame;

constexpr DWORD kCustomCode = 0xE0001234;
constexpr DWORD kGccThrowCode = 0x20474343;

using TestSupport::DeliveredFaultCode;
using TestSupport::DivideIntegerByZero;
using TestSupport::WriteThroughNullPointer;

// Flags of 0 make the exception continuable, which is what lets ContinueExecutionResumesTheBody
// carry on after the raise.
void RaiseCustom()
{
    ::RaiseException(kCustomCode, 0, 0, nullptr);
}

constexpr auto Take = [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; };

// The last field is true for the memory and division faults and false for the two raised by a
// call. The test compares with DeliveredCode(), not with the listed code itself.
const TestSupport::RaisedFault kFaults[] = {
    {"AccessViolation", WriteThroughNullPointer, EXCEPTION_ACCESS_VIOLATION, true},
    {"IntegerDivideByZero", DivideIntegerByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, true},
    {"RaiseException", RaiseCustom, kCustomCode, false},
    {"Breakpoint", [] { ::DebugBreak(); }, EXCEPTION_BREAKPOINT, false},
};

class SehFrameFault : public testing::TestWithParam<TestSupport::RaisedFault> {};

TEST_P(SehFrameFault, TakenExceptionEndsTheBodyAndReportsItsCode)
{
    bool bodyFinished = false;
    DWORD seenByFilter = 0;
    auto body = [&] {
        GetParam().raise();
        bodyFinished = true;
    };
    auto filter = [&](EXCEPTION_POINTERS* p) -> LONG {
        seenByFilter = p->ExceptionRecord->ExceptionCode;
        EXPECT_NE(nullptr, p->ContextRecord);
        return EXCEPTION_EXECUTE_HANDLER;
    };
    DWORD code = 0;
    const DWORD expected = GetParam().DeliveredCode();
    EXPECT_TRUE(RunInSehFrame(body, filter, &code));
    EXPECT_EQ(expected, code);
    EXPECT_EQ(expected, seenByFilter);
    EXPECT_FALSE(bodyFinished);
}

INSTANTIATE_TEST_SUITE_P(SehFrame, SehFrameFault, testing::ValuesIn(kFaults), TestSupport::RowName());

TEST(SehFrame, BodyThatReturnsIsNotReported)
{
    bool ran = false;
    auto body = [&] { ran = true; };
    // Starts at a value other than 0, so that a frame storing 0 for "no exception" would be
    // noticed.
    DWORD code = 0xFFFFFFFF;
    EXPECT_FALSE(RunInSehFrame(body, Take, &code));
    EXPECT_TRUE(ran);
    EXPECT_EQ(0xFFFFFFFFu, code) << "the code is only written for a taken exception";
}

// The filter runs while the search is on the faulting stack, below the body's frame:
// nothing has been unwound yet, which is what lets a minidump show the failing stack.
TEST(SehFrame, FilterRunsBeforeTheBodyIsUnwound)
{
    volatile char bodyLocal = 0;
    const char* bodyLocalAddress = nullptr;
    const char* filterLocalAddress = nullptr;
    auto body = [&] {
        bodyLocalAddress = const_cast<const char*>(&bodyLocal);
        WriteThroughNullPointer();
    };
    auto filter = [&](EXCEPTION_POINTERS*) -> LONG {
        volatile char filterLocal = 0;
        filterLocalAddress = const_cast<const char*>(&filterLocal);
        return EXCEPTION_EXECUTE_HANDLER;
    };
    ASSERT_TRUE(RunInSehFrame(body, filter, nullptr));
    // The x86 stack grows downwards, so the filter, called from deeper than the test's own frame,
    // has the lower address.
    EXPECT_LT(filterLocalAddress, bodyLocalAddress);
}

TEST(SehFrame, ContinueExecutionResumesTheBody)
{
    bool bodyFinished = false;
    auto body = [&] {
        RaiseCustom();
        bodyFinished = true;
    };
    // Execution resumes after the raise inside RaiseCustom. The same answer to the null write
    // would run the faulting instruction again.
    auto filter = [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_CONTINUE_EXECUTION; };
    EXPECT_FALSE(RunInSehFrame(body, filter, nullptr));
    EXPECT_TRUE(bodyFinished);
}

TEST(SehFrame, InnerFrameThatTakesHidesTheExceptionFromTheOuter)
{
    int outerSaw = 0;
    auto outerFilter = [&](EXCEPTION_POINTERS*) -> LONG {
        ++outerSaw;
        return EXCEPTION_EXECUTE_HANDLER;
    };
    bool innerTook = false;
    auto outerBody = [&] {
        auto innerBody = [] { WriteThroughNullPointer(); };
        // The inner call takes the fault and returns normally, so for the outer frame outerBody is
        // a body that simply returned: the outer result is false.
        innerTook = RunInSehFrame(innerBody, Take, nullptr);
    };
    EXPECT_FALSE(RunInSehFrame(outerBody, outerFilter, nullptr));
    EXPECT_TRUE(innerTook);
    EXPECT_EQ(0, outerSaw);
}

TEST(SehFrame, CppExceptionPassesThroughAFilterThatLetsItGo)
{
    DWORD filterSaw = 0;
    auto filter = [&](EXCEPTION_POINTERS* p) -> LONG {
        filterSaw = p->ExceptionRecord->ExceptionCode;
        // Declining leaves the throw to the C++ catch outside RunInSehFrame.
        return EXCEPTION_CONTINUE_SEARCH;
    };
    auto body = [] { throw std::runtime_error("thrown"); };
#if defined(__i386__)
    // On 32-bit x86, fs:[0] holds the head of the thread's handler chain. An entry left behind by
    // the throw would make it point into dead stack.
    const DWORD chainBefore = __readfsdword(0);
#endif
    EXPECT_TRUE(
        TestSupport::ThrowsWithText<std::runtime_error>([&] { RunInSehFrame(body, filter, nullptr); }, "thrown"));
#if defined(__x86_64__)
    EXPECT_EQ(kGccThrowCode, filterSaw) << "x86_64 throws through the structured-exception dispatcher";
#else
    EXPECT_EQ(0u, filterSaw) << "i686 throws without the structured-exception dispatcher";
    EXPECT_EQ(chainBefore, __readfsdword(0)) << "the registration must leave the chain";
#endif
}

TEST(SehFrame, ManyRecoveriesInARowLeaveNothingBehind)
{
#if defined(__i386__)
    const DWORD chainBefore = __readfsdword(0);
#endif
    int taken = 0;
    // A chain entry or a little stack lost in one recovery is easy to miss; over 20000 rounds it
    // adds up.
    for (int i = 0; i < 20000; ++i) {
        auto body = [] { WriteThroughNullPointer(); };
        taken += RunInSehFrame(body, Take, nullptr) ? 1 : 0;
    }
    EXPECT_EQ(20000, taken);
#if defined(__i386__)
    EXPECT_EQ(chainBefore, __readfsdword(0));
#endif
}

TEST(SehFrame, WorksOnAnotherThread)
{
    std::atomic<DWORD> code{0};
    TestSupport::TestThread worker([&] {
        DWORD c = 0;
        auto body = [] { WriteThroughNullPointer(); };
        // The code is passed on only for a taken exception; otherwise it stays 0 and the
        // comparison after Join fails.
        if (RunInSehFrame(body, Take, &c))
            code = c;
    });
    worker.Join();
    EXPECT_EQ(DeliveredFaultCode(EXCEPTION_ACCESS_VIOLATION), code.load());
}

TEST(SehFrame, DeclinedExceptionReachesTheOuterFrame)
{
    // Both filters see the fault, innermost first; the outer one takes it.
    std::string order;
    auto inner = [&](EXCEPTION_POINTERS*) -> LONG {
        order += "inner ";
        return EXCEPTION_CONTINUE_SEARCH;
    };
    auto outer = [&](EXCEPTION_POINTERS*) -> LONG {
        order += "outer";
        return EXCEPTION_EXECUTE_HANDLER;
    };
    auto outerBody = [&] {
        auto innerBody = [] { DivideIntegerByZero(); };
        // The result is not needed: once the outer filter takes the fault, this call is unwound
        // and does not return.
        RunInSehFrame(innerBody, inner, nullptr);
    };
    EXPECT_TRUE(RunInSehFrame(outerBody, outer, nullptr));
    EXPECT_EQ("inner outer", order);
}

// ---- The unwind handler ----

TEST(SehFrame, UnwindHandlerRunsWhenAnOuterFrameTakesTheFault)
{
    int unwinds = 0;
    bool bodyFinished = false;
    auto guarded = [&] {
        auto body = [&] {
            WriteThroughNullPointer();
            bodyFinished = true;
        };
        Util::RunWithUnwindHandler(body, [&] { ++unwinds; });
    };
    // The fault is taken here, outside the guarded frame, and unwinding back to this point is what
    // runs the handler.
    EXPECT_TRUE(RunInSehFrame(guarded, Take, nullptr));
    EXPECT_FALSE(bodyFinished);
    EXPECT_EQ(1, unwinds);
}

TEST(SehFrame, UnwindHandlerDoesNotRunWhenNothingUnwindsItsFrame)
{
    int unwinds = 0;
    auto returns = [] {};
    Util::RunWithUnwindHandler(returns, [&] { ++unwinds; });
    // Here the fault is taken by a frame inside the guarded one, so the unwinding stops before it
    // reaches the handler's frame.
    auto innerFrameTakes = [] {
        auto fault = [] { WriteThroughNullPointer(); };
        RunInSehFrame(fault, Take, nullptr);
    };
    Util::RunWithUnwindHandler(innerFrameTakes, [&] { ++unwinds; });
    EXPECT_EQ(0, unwinds);
}

}  // namespace
