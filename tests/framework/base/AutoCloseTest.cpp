#include "base/AutoClose.h"
#include "base/AutoLocalMemory.h"
#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A release function that records what it was given and answers as told.
std::vector<int> g_released;
// The answer of the next releases; a test that sets it to false relies on SetUp to restore it.
bool g_releaseSucceeds = true;

// Overwrites the last error on purpose, as a real close may, so the tests can tell whether the
// holder put the earlier error back.
bool RecordRelease(int value)
{
    g_released.push_back(value);
    ::SetLastError(ERROR_INVALID_HANDLE);
    return g_releaseSucceeds;
}

using RecordingHolder = Cmn::AutoClose<int, RecordRelease, -1>;

// Tests run in one process and share the globals, so each must start from an empty list and a
// succeeding release.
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
    {
        RecordingHolder holder(5);
    }
    EXPECT_EQ(std::vector<int>{5}, g_released);
}

// Covers both ways to be empty: default construction and being given the invalid value, -1,
// explicitly.
TEST_F(AutoCloseTest, NeverReleasesTheInvalidValue)
{
    {
        RecordingHolder holder;
    }
    {
        RecordingHolder holder(-1);
    }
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
    // The destructor adds 2 to the list; 1 is not released a second time.
    EXPECT_EQ((std::vector<int>{1, 2}), g_released);
}

// Releasing here would leave the holder with a value that is already closed. The checks run before
// the holder is destroyed, so its final release does not show in them.
TEST_F(AutoCloseTest, ResetToTheHeldValueChangesNothing)
{
    RecordingHolder holder(3);
    holder.Reset(3);
    EXPECT_TRUE(g_released.empty());
    EXPECT_EQ(3, holder.Get());
}

// The old value is given up whatever the release answers; keeping it would lose the new one.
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

// The release function sets ERROR_INVALID_HANDLE, so reading 1234 afterwards shows that the holder
// restored the error. The first check covers Reset, the second the destructor.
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

TEST_F(AutoCloseTest, MoveConstructionHandsTheValueOverToBeReleasedOnce)
{
    {
        RecordingHolder first(5);
        {
            RecordingHolder second(std::move(first));
            EXPECT_FALSE(first.IsValid());
            EXPECT_EQ(5, second.Get());
        }
        // Released by the inner holder. The list must still be the same after the emptied outer
        // one is destroyed.
        EXPECT_EQ(std::vector<int>{5}, g_released);
    }
    EXPECT_EQ(std::vector<int>{5}, g_released);
}

TEST_F(AutoCloseTest, MoveAssignmentReleasesTheOldValueAndTakesTheNew)
{
    {
        RecordingHolder target(1);
        RecordingHolder source(2);
        // The target's old value 1 is released at once, while 2 changes hands without a release.
        target = std::move(source);
        EXPECT_EQ(std::vector<int>{1}, g_released);
        EXPECT_EQ(2, target.Get());
        EXPECT_FALSE(source.IsValid());
    }
    EXPECT_EQ((std::vector<int>{1, 2}), g_released);
}

TEST_F(AutoCloseTest, MoveAssigningAnEmptyHolderReleasesTheOldValue)
{
    RecordingHolder target(1);
    target = RecordingHolder();
    EXPECT_EQ(std::vector<int>{1}, g_released);
    EXPECT_FALSE(target.IsValid());
}

// A move that released first and took over afterwards would close 7 and then go on holding it.
TEST_F(AutoCloseTest, MoveAssignmentToItselfKeepsTheValue)
{
    {
        RecordingHolder holder(7);
        // Moving through a reference keeps compilers from warning about a plain self-move.
        RecordingHolder& sameHolder = holder;
        holder = std::move(sameHolder);
        EXPECT_TRUE(g_released.empty());
        EXPECT_EQ(7, holder.Get());
    }
    EXPECT_EQ(std::vector<int>{7}, g_released);
}

TEST_F(AutoCloseTest, MoveAssignmentKeepsTheLastError)
{
    RecordingHolder target(1);
    ::SetLastError(1234);
    // The temporary has handed over its 2 before it is destroyed, so 1 is the one value released.
    target = RecordingHolder(2);
    EXPECT_EQ(std::vector<int>{1}, g_released);
    EXPECT_EQ(1234u, ::GetLastError());
}

// A pointer-like value whose invalid value is given as an integer, as for handles that
// fail as INVALID_HANDLE_VALUE.
std::vector<HANDLE> g_releasedHandles;

bool RecordHandleRelease(HANDLE handle)
{
    g_releasedHandles.push_back(handle);
    return true;
}

using MinusOneInvalidHolder = Cmn::AutoClose<HANDLE, RecordHandleRelease, -1>;

struct InvalidValueCase : TestSupport::NamedRow {
    HANDLE value;
    bool held;
};

const InvalidValueCase kMinusOneInvalidCases[] = {
    {"InvalidHandleValueIsEmpty", INVALID_HANDLE_VALUE, false},
    // Only the one invalid value is empty: null is held and released like any handle.
    {"NullIsHeld", nullptr, true},
    {"OrdinaryHandleIsHeld", reinterpret_cast<HANDLE>(0x1234), true},
};

class IntegerInvalidValue : public testing::TestWithParam<InvalidValueCase> {
protected:
    void SetUp() override { g_releasedHandles.clear(); }
};

// The -1 of the template must be converted to the handle type before it is compared. A held value
// must then be released exactly once, and the empty one not at all.
TEST_P(IntegerInvalidValue, StandsForThePointerItConvertsTo)
{
    const InvalidValueCase& row = GetParam();
    {
        MinusOneInvalidHolder holder(row.value);
        EXPECT_EQ(row.held, holder.IsValid());
    }
    const std::vector<HANDLE> expected = row.held ? std::vector<HANDLE>{row.value} : std::vector<HANDLE>{};
    EXPECT_EQ(expected, g_releasedHandles);
}

INSTANTIATE_TEST_SUITE_P(AutoClose, IntegerInvalidValue, testing::ValuesIn(kMinusOneInvalidCases),
                         TestSupport::RowName());

TEST(AutoClose, EmptyHolderHoldsTheConvertedInvalidValue)
{
    EXPECT_EQ(INVALID_HANDLE_VALUE, MinusOneInvalidHolder().Get());
    MinusOneInvalidHolder holder(reinterpret_cast<HANDLE>(0x1234));
    EXPECT_EQ(reinterpret_cast<HANDLE>(0x1234), holder.Detach());
    // After Detach the holder falls back to the converted -1, not to null.
    EXPECT_EQ(INVALID_HANDLE_VALUE, holder.Get());
}

// LocalFree returns null on success and the handle on failure, the reverse of a BOOL, so its
// result has to be turned round.
TEST(BoolFromLocalFree, IsTrueWhenTheMemoryWasFreed)
{
    HLOCAL memory = ::LocalAlloc(LMEM_FIXED, 64);
    ASSERT_NE(nullptr, memory);
    EXPECT_TRUE(Util::BoolFromLocalFree(memory));
}

}  // namespace
