/*
 * Checks the range test that guards narrowing a size to a DWORD.
 */
#include "base/CheckedToDWORD.h"
#include "support/checks/ExpectThrows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>

namespace {

TEST(CheckedToDWORD, PassesValuesThatFit)
{
    EXPECT_EQ(0u, Util::CheckedToDWORD(0));
    EXPECT_EQ(0xFFFFFFFFu, Util::CheckedToDWORD(0xFFFFFFFFu));
}

TEST(CheckedToDWORD, RejectsLargerValues)
{
    // A 32-bit size_t cannot hold the value below; the cast would turn it into 0.
    if (sizeof(std::size_t) == 4)
        GTEST_SKIP() << "every 32-bit size fits";
    // One above the largest DWORD, 0xFFFFFFFF.
    const unsigned long long tooLarge = 0x100000000ull;
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>(
        [&] { Util::CheckedToDWORD(static_cast<std::size_t>(tooLarge)); },
        "The value 0x100000000 exceeds max unsigned value"));
}

}  // namespace
