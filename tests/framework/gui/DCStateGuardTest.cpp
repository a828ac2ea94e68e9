/*
 * Nests two guards over one memory DC and checks after each scope that the colour, modes and clip
 * are back at what that level started with.
 */
#include "MemoryCanvas.h"

#include "gui/DCStateGuard.h"

#include <gtest/gtest.h>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);

RECT ClipBoxOf(CDC& dc)
{
    RECT box = {};
    dc.GetClipBox(&box);
    return box;
}

TEST(DCStateGuard, ChangesMadeWhileItLivesAreUndoneLevelByLevel)
{
    MemoryCanvas canvas(20, 10, kWhite);
    CDC& dc = canvas.Dc();
    // Set before either guard exists, so red has to survive both of them.
    dc.SetTextColor(kRed);
    {
        GUI::DCStateGuard outer(&dc);
        dc.SetBkMode(TRANSPARENT);
        const RECT clip = {2, 2, 8, 8};
        dc.IntersectClipRect(&clip);
        {
            GUI::DCStateGuard inner(&dc);
            dc.SetTextColor(kGreen);
            dc.SetMapMode(MM_ANISOTROPIC);
        }
        EXPECT_EQ(kRed, ::GetTextColor(dc));
        EXPECT_EQ(MM_TEXT, ::GetMapMode(dc));
        EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc));
        // Still the outer level's clip, not the canvas width of 20.
        EXPECT_EQ(8, ClipBoxOf(dc).right);
    }
    EXPECT_EQ(OPAQUE, ::GetBkMode(dc));
    EXPECT_EQ(20, ClipBoxOf(dc).right);
    EXPECT_EQ(kRed, ::GetTextColor(dc));
}

}  // namespace
