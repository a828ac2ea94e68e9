#include "base/AutoClose.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A release function that records what it was given and answers as told.
std::vector<int> g_released;
bool g_releaseSucceeds = true;

bool RecordRelease(int value)
{
    g_released.push_back(value);
    ::SetLastError(ERROR_INVALID_HANDLE);
    return g_releaseSucceeds;
}

using RecordingHolder = Cmn::AutoClose<int, RecordRelease, -1>;

class AutoCloseTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_released.clear();
        g_releaseSucceeds = true;
    }
};

TEST_F(AutoCloseTest, ReleasesTheHeldValueOnceOnDestruction)
{
    { RecordingHolder holder(5); }
    EXPECT_EQ(std::vector<int>{5}, g_released);
}

TEST_F(AutoCloseTest, NeverReleasesTheInvalidValue)
{
    { RecordingHolder holder; }
    { RecordingHolder holder(-1); }
    EXPECT_TRUE(g_released.empty());
}

TEST_F(AutoCloseTest, ResetReleasesTheOldValueAndHoldsTheNew)
{
    {
        RecordingHolder holder(1);
        holder.Reset(2);
        EXPECT_EQ(std::vector<int>{1}, g_released);
        EXPECT_EQ(2, holder.Get());
    }
    EXPECT_EQ((std::vector<int>{1, 2}), g_released);
}

TEST_F(AutoCloseTest, ResetToTheHeldValueChangesNothing)
{
    RecordingHolder holder(3);
    holder.Reset(3);
    EXPECT_TRUE(g_released.empty());
    EXPECT_EQ(3, holder.Get());
}

TEST_F(AutoCloseTest, ResetHoldsTheNewValueEvenWhenTheOldReleaseFails)
{
    g_releaseSucceeds = false;
    RecordingHolder holder(1);
    holder.Reset(2);
    EXPECT_EQ(2, holder.Get());
}

TEST_F(AutoCloseTest, DetachedValueIsNotReleased)
{
    {
        RecordingHolder holder(4);
        EXPECT_EQ(4, holder.Detach());
        EXPECT_FALSE(holder.IsValid());
    }
    EXPECT_TRUE(g_released.empty());
}

TEST_F(AutoCloseTest, ReleaseKeepsTheLastError)
{
    ::SetLastError(1234);
    {
        RecordingHolder holder(1);
        holder.Reset(2);
        EXPECT_EQ(1234u, ::GetLastError());
    }
    EXPECT_EQ(1234u, ::GetLastError());
}

TEST(BoolFromLocalFree, IsTrueWhenTheMemoryWasFreed)
{
    HLOCAL memory = ::LocalAlloc(LMEM_FIXED, 64);
    ASSERT_NE(nullptr, memory);
    EXPECT_TRUE(Util::BoolFromLocalFree(memory));
}

}  // namespace
