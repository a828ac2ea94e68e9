// The guard of function-local statics that the framework puts in place of the runtime's:
// one thread makes the object while the others wait for it, a constructor that throws
// leaves the object to the next caller, and a static whose initialisation needs itself
// ends the process with its error instead of waiting for ever.
#include "support/processes/TestThread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

std::atomic<int> g_slowConstructions{0};

struct SlowToMake {
    SlowToMake()
    {
        ++g_slowConstructions;
        ::Sleep(200);
        value = 42;
    }
    int value = 0;
};

const SlowToMake& SlowStatic()
{
    static const SlowToMake object;
    return object;
}

TEST(StaticInitGuard, ThreadsArrivingTogetherWaitForTheOneThatMakesTheObject)
{
    constexpr int kThreads = 8;
    std::vector<int> seen(kThreads);
    const HANDLE start = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        std::vector<TestSupport::TestThread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ::WaitForSingleObject(start, INFINITE);
                seen[i] = SlowStatic().value;
            });
        ::SetEvent(start);
    }
    ::CloseHandle(start);
    EXPECT_EQ(1, g_slowConstructions.load());
    EXPECT_EQ(std::vector<int>(kThreads, 42), seen);
}

int g_failingAttempts = 0;

struct FailsTheFirstTime {
    FailsTheFirstTime()
    {
        if (++g_failingAttempts == 1)
            throw std::runtime_error("first attempt");
    }
};

const FailsTheFirstTime& FailingStatic()
{
    static const FailsTheFirstTime object;
    return object;
}

TEST(StaticInitGuard, AConstructorThatThrowsLeavesTheObjectToTheNextCaller)
{
    EXPECT_THROW(FailingStatic(), std::runtime_error);
    FailingStatic();
    FailingStatic();
    EXPECT_EQ(2, g_failingAttempts);
}

int NeedsItself();

int NeedsItself()
{
    static const int value = NeedsItself() + 1;
    return value;
}

// The compiler takes the guard for a call that never throws, so the error ends the
// process, as the runtime's own guard ends it.
TEST(StaticInitGuard, AnInitialisationThatNeedsItselfEndsTheProcessNamingTheError)
{
    EXPECT_DEATH(NeedsItself(), "recursive_init_error");
}

}  // namespace
