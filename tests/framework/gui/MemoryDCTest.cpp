/*
 * Checks the off-screen buffer that collects drawing for one rectangle and copies it to its target
 * when it is destroyed. Tests of the copy keep the MemoryDC in an inner scope, so that the closing
 * brace triggers it, and then read the target canvas on both sides of the rectangle's edges. An
 * empty rectangle gets no buffer, and the discard flag or the target's clip can hold pixels back.
 */
#include "MemoryCanvas.h"

#include "gui/MemoryDC.h"

#include <gtest/gtest.h>

namespace {

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const RECT kEverything = {0, 0, 20, 10};
const RECT kPaintRect = {5, 2, 15, 8};

// Paints all it can reach of the canvas red through the memory DC.
void PaintRed(GUI::MemoryDC& memory)
{
    memory.GetDrawDC()->FillSolidRect(&kEverything, kRed);
}

TEST(MemoryDC, EmptyRectanglePaintsStraightIntoTheTarget)
{
    MemoryCanvas target(20, 10, kBlue);
    // Left equals right, so there is nothing to buffer.
    GUI::MemoryDC memory(&target.Dc(), {5, 2, 5, 8});
    EXPECT_EQ(&target.Dc(), memory.GetDrawDC());
    PaintRed(memory);
    EXPECT_EQ(kRed, target.Pixel(0, 0));
}

TEST(MemoryDC, DrawingStaysInMemoryUntilTheObjectEnds)
{
    MemoryCanvas target(20, 10, kBlue);
    {
        GUI::MemoryDC memory(&target.Dc(), kPaintRect);
        ASSERT_NE(&target.Dc(), memory.GetDrawDC());
        PaintRed(memory);
        EXPECT_TRUE(target.IsUntouched());
    }
    // Exactly the rectangle arrives, at the coordinates it was drawn at.
    EXPECT_EQ(kRed, target.Pixel(5, 2));
    // Last pixel inside, since right 15 and bottom 8 are exclusive.
    EXPECT_EQ(kRed, target.Pixel(14, 7));
    EXPECT_EQ(kBlue, target.Pixel(4, 2));
    EXPECT_EQ(kBlue, target.Pixel(5, 1));
    EXPECT_EQ(kBlue, target.Pixel(15, 7));
    EXPECT_EQ(kBlue, target.Pixel(14, 8));
}

TEST(MemoryDC, DrawingAtTheRectangleCornerLandsAtTheCorner)
{
    MemoryCanvas target(20, 10, kBlue);
    {
        GUI::MemoryDC memory(&target.Dc(), kPaintRect);
        memory.GetDrawDC()->FillSolidRect(&kPaintRect, kGreen);
        const RECT corner = {5, 2, 6, 3};
        memory.GetDrawDC()->FillSolidRect(&corner, kRed);
    }
    EXPECT_EQ(kRed, target.Pixel(5, 2));
    EXPECT_EQ(kGreen, target.Pixel(6, 2));
    EXPECT_EQ(kGreen, target.Pixel(5, 3));
    EXPECT_EQ(kGreen, target.Pixel(14, 7));
    EXPECT_EQ(kBlue, target.Pixel(4, 2));
}

TEST(MemoryDC, DiscardedDrawingNeverReachesTheTarget)
{
    MemoryCanvas target(20, 10, kBlue);
    {
        GUI::MemoryDC memory(&target.Dc(), kPaintRect);
        PaintRed(memory);
        // Has to be set before the scope ends, because the copy happens on destruction.
        memory.m_discard = true;
    }
    EXPECT_TRUE(target.IsUntouched());
}

TEST(MemoryDC, CopyStaysInsideTheTargetsClipBox)
{
    MemoryCanvas target(20, 10, kBlue);
    const RECT rightHalf = {10, 0, 20, 10};
    target.Dc().IntersectClipRect(&rightHalf);
    {
        GUI::MemoryDC memory(&target.Dc(), kPaintRect);
        PaintRed(memory);
    }
    // The clip starts at x 10 and the rectangle ends before 15, so just columns 10 to 14 may turn
    // red.
    EXPECT_EQ(kRed, target.Pixel(10, 2));
    EXPECT_EQ(kRed, target.Pixel(14, 7));
    EXPECT_EQ(kBlue, target.Pixel(9, 2));
    EXPECT_EQ(kBlue, target.Pixel(5, 5));
}

}  // namespace
