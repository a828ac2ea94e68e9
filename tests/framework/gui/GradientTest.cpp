/*
 * Pins down the blend arithmetic on single colours first and then a vertical gradient painted into
 * a memory canvas. The painting tests read pixels on both sides of the rectangle's edges, so a
 * fill that is one row or column off fails. Empty rectangles and clipping have tests of their own.
 */
#include "MemoryCanvas.h"

#include "gui/Gradient.h"

#include <gtest/gtest.h>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

struct BlendCase {
    const char* name;
    COLORREF a;
    COLORREF b;
    // Share of a in 65536ths. With 16384, a quarter, red becomes 200 / 4 + 0 = 50 and blue 0 + 200
    // * 3 / 4 = 150.
    int weight;
    COLORREF expected;
};

const BlendCase kBlendCases[] = {
    {"full weight gives a unchanged", RGB(10, 200, 30), RGB(250, 5, 90), 65536, RGB(10, 200, 30)},
    {"zero weight gives b unchanged", RGB(10, 200, 30), RGB(250, 5, 90), 0, RGB(250, 5, 90)},
    {"half weight truncates each byte's half", RGB(255, 0, 1), RGB(0, 255, 0), 32768, RGB(127, 127, 0)},
    {"a weight of 1 leaves no trace of a", RGB(255, 255, 255), RGB(0, 0, 0), 1, RGB(0, 0, 0)},
    {"one short of full weight falls one below a", RGB(255, 255, 255), RGB(0, 0, 0), 65535, RGB(254, 254, 254)},
    {"a quarter of a and three quarters of b", RGB(200, 100, 0), RGB(0, 100, 200), 16384, RGB(50, 100, 150)},
    {"beyond full weight a byte stops at 255", RGB(255, 0, 0), RGB(0, 0, 0), 70000, RGB(255, 0, 0)},
    {"below zero weight a byte stops at 0", RGB(255, 0, 0), RGB(0, 0, 0), -10000, RGB(0, 0, 0)},
};

TEST(Gradient, BlendColorsWeighsEachByteAndTruncates)
{
    for (const BlendCase& row : kBlendCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, GUI::BlendColors(row.a, row.b, row.weight));
    }
}

// Rows 3 to 6 of a four-row gradient from (200, 0, 0) to (0, 0, 200): the top colour's
// weight falls by a quarter per row and the last row keeps a quarter of it.
const COLORREF kTop = RGB(200, 0, 0);
const COLORREF kBottom = RGB(0, 0, 200);
// Right and bottom are exclusive: columns 2 to 7 and rows 3 to 6 are painted.
const RECT kGradientRect = {2, 3, 8, 7};
const COLORREF kRowColours[] = {RGB(200, 0, 0), RGB(150, 0, 50), RGB(100, 0, 100), RGB(50, 0, 150)};

TEST(Gradient, FillVerticalGradientPaintsOneBlendPerRowFromExactlyTheTopColour)
{
    MemoryCanvas canvas(12, 10, kWhite);
    GUI::FillVerticalGradient(&canvas.Dc(), kGradientRect, kTop, kBottom);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const int y = kGradientRect.top + row;
        EXPECT_EQ(kRowColours[row], canvas.Pixel(kGradientRect.left, y));
        EXPECT_EQ(kRowColours[row], canvas.Pixel(kGradientRect.right - 1, y));
        EXPECT_EQ(kWhite, canvas.Pixel(kGradientRect.left - 1, y));
        EXPECT_EQ(kWhite, canvas.Pixel(kGradientRect.right, y));
    }
    EXPECT_EQ(kWhite, canvas.Pixel(4, kGradientRect.top - 1));
    EXPECT_EQ(kWhite, canvas.Pixel(4, kGradientRect.bottom));
}

TEST(Gradient, FillVerticalGradientPaintsNothingForAnEmptyRectangle)
{
    MemoryCanvas canvas(12, 10, kWhite);
    // No height, as top equals bottom; the next call has left 8 beyond right 2, which must count
    // as empty too.
    GUI::FillVerticalGradient(&canvas.Dc(), {2, 3, 8, 3}, kTop, kBottom);
    GUI::FillVerticalGradient(&canvas.Dc(), {8, 3, 2, 7}, kTop, kBottom);
    EXPECT_TRUE(canvas.IsUntouched());
}

TEST(Gradient, FillVerticalGradientPaintsOnlyInsideTheClipBoxWithoutRestartingTheBlend)
{
    MemoryCanvas canvas(12, 10, kWhite);
    // Leaves columns 4 and 5 of rows 4 and 5. Row 4 is the gradient's second row, so it must show
    // (150, 0, 50) and not start again with the top colour.
    const RECT clip = {4, 4, 6, 6};
    canvas.Dc().IntersectClipRect(&clip);
    GUI::FillVerticalGradient(&canvas.Dc(), kGradientRect, kTop, kBottom);
    EXPECT_EQ(kRowColours[1], canvas.Pixel(4, 4));
    EXPECT_EQ(kRowColours[2], canvas.Pixel(5, 5));
    EXPECT_EQ(kWhite, canvas.Pixel(4, 3));
    EXPECT_EQ(kWhite, canvas.Pixel(3, 4));
    EXPECT_EQ(kWhite, canvas.Pixel(6, 5));
    EXPECT_EQ(kWhite, canvas.Pixel(5, 6));
}

}  // namespace
