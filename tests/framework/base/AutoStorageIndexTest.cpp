/*
 * Checks that the holders of thread-local and fiber-local storage indexes free them on
 * destruction.
 */
#include "base/AutoStorageIndex.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoStorageIndex, AThreadLocalIndexIsFreeAgainWhenItsHolderGoes)
{
    // Starts as the failure value, which no allocated index equals.
    DWORD held = TLS_OUT_OF_INDEXES;
    {
        const Util::AutoTlsIndex index(::TlsAlloc());
        ASSERT_TRUE(index.IsValid());
        held = index.Get();
    }
    // The lowest free index comes first.
    const DWORD next = ::TlsAlloc();
    EXPECT_EQ(held, next);
    ::TlsFree(next);
}

int g_callbackValue = 0;

void WINAPI RememberValue(void* data)
{
    g_callbackValue = *static_cast<int*>(data);
}

TEST(AutoStorageIndex, AFiberLocalIndexHandsItsValueToTheCallbackWhenItsHolderGoes)
{
    int value = 42;
    {
        const Util::AutoFlsIndex index(::FlsAlloc(RememberValue));
        ASSERT_TRUE(index.IsValid());
        // FlsFree runs the callback for values that are not null, so one must be stored first.
        ASSERT_TRUE(::FlsSetValue(index.Get(), &value));
    }
    EXPECT_EQ(42, g_callbackValue);
}

}  // namespace
