// The framework's emulated thread-local storage, which every thread_local variable and
// the C++ runtime's per-thread state go through: each thread has its own copy, made from
// the variable's initial value and aligned as declared, reached without disturbing the
// thread's last error, and freed when the thread ends. That the module's slot goes with
// the module is shown by loading a module many times (TablinxSoak).
#include "support/processes/ProcessResources.h"
#include "support/processes/TestThread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

thread_local int t_counter = 41;
struct alignas(64) Aligned {
    char bytes[64];
};
thread_local Aligned t_aligned;
// A variable with storage of its own, large enough that the heap gives it memory pages of
// its own, which return to the system when it is freed.
thread_local char t_large[4 * 1024 * 1024];

TEST(EmulatedTls, EachThreadStartsFromTheInitialValueAndKeepsItsOwnCopy)
{
    ++t_counter;
    std::vector<int> seen(4);
    {
        std::vector<TestSupport::TestThread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([i, &seen] {
                t_counter += i;
                seen[i] = t_counter;
            });
    }
    EXPECT_EQ((std::vector<int>{41, 42, 43, 44}), seen);
    EXPECT_EQ(42, t_counter);
}

TEST(EmulatedTls, EveryThreadsCopyIsAlignedAsDeclared)
{
    std::vector<std::uintptr_t> addresses(4);
    {
        std::vector<TestSupport::TestThread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([i, &addresses] { addresses[i] = reinterpret_cast<std::uintptr_t>(&t_aligned); });
    }
    for (const std::uintptr_t address : addresses)
        EXPECT_EQ(0u, address % 64) << std::hex << address;
}

// A throw reaches the runtime's per-thread state between a failed call and the report of
// its error code.
TEST(EmulatedTls, FirstUseOnAThreadKeepsTheLastError)
{
    DWORD lastError = 0;
    TestSupport::TestThread([&lastError] {
        ::SetLastError(1234);
        t_counter = 7;
        lastError = ::GetLastError();
    }).Join();
    EXPECT_EQ(1234u, lastError);
}

TEST(EmulatedTls, AThreadsVariablesAreFreedWhenItEnds)
{
    constexpr int kThreads = 50;
    const auto before = TestSupport::MeasureProcessResources().privateCommittedBytes;
    for (int i = 0; i < kThreads; ++i)
        TestSupport::TestThread([] { t_large[sizeof t_large - 1] = 1; }).Join();
    const auto after = TestSupport::MeasureProcessResources().privateCommittedBytes;
    // Kept, they would hold 200 MB.
    EXPECT_LT(static_cast<std::int64_t>(after) - static_cast<std::int64_t>(before), 16 * 1024 * 1024);
}

}  // namespace
