/*
 * Checks that a Util::ScopeExit runs its callable once, at the end of the scope and not before,
 * also when an exception ends it.
 */
#include "base/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ScopeExit, RunsItsCallableOnceWhenTheScopeEnds)
{
    int runs = 0;
    {
        Util::ScopeExit guard([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, RunsItsCallableWhenAnExceptionLeavesTheScope)
{
    int runs = 0;
    try {
        Util::ScopeExit guard([&] { ++runs; });
        throw std::logic_error("leaving");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, RefusesAnEmptyCallable)
{
    try {
        // The constructor itself throws, so the mistake shows here and not when the scope ends.
        Util::ScopeExit guard{std::function<void()>()};
        FAIL() << "an empty callable was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "m_scopeExitImpl");
    }
}

}  // namespace
