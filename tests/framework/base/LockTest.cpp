#include "base/Lock.h"
#include "support/processes/TestThread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

using Util::AutoLock;
using Util::CriticalSectionLock;
using Util::Lock;

// Each thread reads the counter, gives up the processor, and writes it back one higher:
// without the lock, another thread runs between the read and the write and its update is
// lost; under the lock none is.
TEST(Lock, IncrementsUnderTheLockAreNeverLost)
{
    constexpr int kThreads = 4;
    constexpr int kIncrements = 2000;
    Lock lock;
    volatile long counter = 0;
    {
        std::vector<TestSupport::TestThread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                for (int n = 0; n < kIncrements; ++n) {
                    const AutoLock hold(lock);
                    const long read = counter;
                    ::SwitchToThread();
                    counter = read + 1;
                }
            });
    }
    EXPECT_EQ(kThreads * kIncrements, counter);
}

// Whether another thread could enter the section now (it leaves it again at once).
bool OtherThreadCanEnter(CRITICAL_SECTION& section)
{
    bool entered = false;
    TestSupport::TestThread([&] {
        entered = ::TryEnterCriticalSection(&section) != FALSE;
        if (entered)
            ::LeaveCriticalSection(&section);
    }).Join();
    return entered;
}

TEST(CriticalSectionLock, IsTakenAgainOnItsOwnThreadKeepsOthersOutAndReleasesAtTheEnd)
{
    CRITICAL_SECTION section;
    ::InitializeCriticalSection(&section);
    {
        const CriticalSectionLock outer(section);
        {
            const CriticalSectionLock inner(section);
            EXPECT_FALSE(OtherThreadCanEnter(section));
        }
        EXPECT_FALSE(OtherThreadCanEnter(section)) << "the inner holder released the outer one's hold";
    }
    EXPECT_TRUE(OtherThreadCanEnter(section));
    ::DeleteCriticalSection(&section);
}

}  // namespace
