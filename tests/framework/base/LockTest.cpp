#include "base/Lock.h"

#include "support/TestThread.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Util::AutoLock;
using Util::Lock;

// Two threads on two cores lose updates of an unguarded counter within a few thousand
// increments; under the lock none is lost.
TEST(Lock, IncrementsUnderTheLockAreNeverLost)
{
    constexpr int kThreads = 4;
    constexpr int kIncrements = 100000;
    Lock lock;
    volatile long counter = 0;
    {
        std::vector<TestSupport::TestThread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                for (int n = 0; n < kIncrements; ++n) {
                    const AutoLock hold(lock);
                    counter = counter + 1;
                }
            });
    }
    EXPECT_EQ(kThreads * kIncrements, counter);
}

}  // namespace
