/*
 * Checks that a CheckedGDI wrapper marked as borrowed leaves its GDI handle alive when it is
 * destroyed, while one that owns the handle deletes it, for a brush and for a bitmap.
 */
#include "classlib/CBitmap.h"
#include "classlib/CBrush.h"
#include "gui/CheckedGDI.h"

#include <gtest/gtest.h>

namespace {

// Whether `handle` is still a GDI object after a CheckedGDI<T> holding it has ended.
template <typename T>
bool SurvivesTheObject(HGDIOBJ handle, bool borrowed)
{
    {
        GUI::CheckedGDI<T> object;
        object.Attach(handle);
        object.m_borrowed = borrowed;
    }
    // Asked after the inner block, so the wrapper's destructor has run; GetObjectType returns 0
    // for a handle that is no longer valid.
    return ::GetObjectType(handle) != 0;
}

TEST(CheckedGDI, BorrowedHandleSurvivesAndOwnedHandleIsDeleted)
{
    const HGDIOBJ borrowedBrush = ::CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_TRUE(SurvivesTheObject<CBrush>(borrowedBrush, true));
    ::DeleteObject(borrowedBrush);
    EXPECT_FALSE(SurvivesTheObject<CBrush>(::CreateSolidBrush(RGB(1, 2, 3)), false));

    const HGDIOBJ borrowedBitmap = ::CreateBitmap(4, 4, 1, 32, nullptr);
    EXPECT_TRUE(SurvivesTheObject<CBitmap>(borrowedBitmap, true));
    ::DeleteObject(borrowedBitmap);
    EXPECT_FALSE(SurvivesTheObject<CBitmap>(::CreateBitmap(4, 4, 1, 32, nullptr), false));
}

}  // namespace
