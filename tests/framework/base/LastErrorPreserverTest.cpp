/*
 * Checks that a Util::LastErrorPreserver leaves the thread's last error as it was at its creation,
 * whether or not the code changed meanwhile.
 */
#include "base/LastErrorPreserver.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(LastErrorPreserver, RestoresTheCodeSavedAtCreation)
{
    ::SetLastError(42);
    {
        Util::LastErrorPreserver keep;
        ::SetLastError(7);
    }
    EXPECT_EQ(42u, ::GetLastError());
}

TEST(LastErrorPreserver, LeavesACodeThatWasNotChangedAlone)
{
    ::SetLastError(42);
    {
        Util::LastErrorPreserver keep;
    }
    EXPECT_EQ(42u, ::GetLastError());
}

}  // namespace
