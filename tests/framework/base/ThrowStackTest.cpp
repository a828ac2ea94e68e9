// The record of where the thread's last C++ exception was thrown: the thrower's return
// address first, then its callers', for the compiler's throws and the C++ runtime's own;
// a rethrow keeps the original record, each thread keeps its own, and the throw leaves the
// thread's last error alone. That the guard's dumps carry it, and that the crash analysis
// names the throw site from it, is shown by tests/tools/crash_analysis_wine_test.py.
#include "base/ThrowStack.h"
#include "support/processes/TestThread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The return address of the latest call of a function below, into its caller.
const void* volatile s_returnAddress;

__attribute__((noipa)) void ThrowAnInt()
{
    s_returnAddress = __builtin_return_address(0);
    throw 7;
}

__attribute__((noipa)) void ReadPastTheEnd()
{
    s_returnAddress = __builtin_return_address(0);
    const std::vector<int> empty;
    static_cast<void>(empty.at(1));
}

std::vector<const void*> Recorded()
{
    const Util::ThrowStack& stack = Util::LastThrowStack();
    return std::vector<const void*>(stack.returnAddresses, stack.returnAddresses + stack.count);
}

std::vector<const void*> RecordOfThrowCaughtHere(void (*thrower)())
{
    try {
        thrower();
    } catch (...) {
    }
    return Recorded();
}

std::uintptr_t Address(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

TEST(ThrowStack, RecordsTheThrowersReturnAddressAndThenItsCallers)
{
    const std::vector<const void*> recorded = RecordOfThrowCaughtHere(ThrowAnInt);
    ASSERT_GE(recorded.size(), 3u);
    EXPECT_LE(recorded.size(), Util::kThrowStackFrames);
    // The thrower's own frame: just after its call of the throw, a few bytes into it.
    const std::uintptr_t thrower = Address(reinterpret_cast<const void*>(&ThrowAnInt));
    EXPECT_GT(Address(recorded[0]), thrower);
    EXPECT_LT(Address(recorded[0]), thrower + 64);
    EXPECT_EQ(s_returnAddress, recorded[1]);
}

TEST(ThrowStack, AThrowOfTheCppRuntimeIsRecordedDownToItsCaller)
{
    const std::vector<const void*> recorded = RecordOfThrowCaughtHere(ReadPastTheEnd);
    const void* const intoCaller = s_returnAddress;
    EXPECT_NE(recorded.end(), std::find(recorded.begin(), recorded.end(), intoCaller));
}

TEST(ThrowStack, ARethrowKeepsTheRecordOfTheThrow)
{
    const std::vector<const void*> thrown = RecordOfThrowCaughtHere(ThrowAnInt);
    const std::vector<const void*> rethrown = RecordOfThrowCaughtHere([] {
        try {
            ThrowAnInt();
        } catch (int) {
            throw;
        }
    });
    ASSERT_FALSE(rethrown.empty());
    EXPECT_EQ(thrown[0], rethrown[0]);
}

TEST(ThrowStack, EachThreadKeepsItsOwnAndTheLastErrorStays)
{
    const std::vector<const void*> here = RecordOfThrowCaughtHere(ThrowAnInt);
    std::vector<const void*> there;
    TestSupport::TestThread([&] { there = RecordOfThrowCaughtHere(ReadPastTheEnd); }).Join();
    EXPECT_NE(here, there);
    EXPECT_EQ(here, Recorded());

    ::SetLastError(1234);
    try {
        ThrowAnInt();
    } catch (int) {
        EXPECT_EQ(1234u, ::GetLastError());
    }
}

}  // namespace
