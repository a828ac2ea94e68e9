/*
 * Tests the drawing wrappers against real GDI objects, reading results back with plain Win32 calls
 * and not through the wrappers alone. Drawing goes to a small memory bitmap, so pixels can be
 * checked without a visible window. Further tests cover ownership, where a wrapper deletes its
 * handle unless it was detached, and painting, where a subclassed window receives a real WM_PAINT.
 */
#include "classlib/CBitmap.h"
#include "classlib/CBrush.h"
#include "classlib/CDC.h"
#include "classlib/CException.h"
#include "classlib/CPaintDC.h"
#include "classlib/CWnd.h"

#include <gtest/gtest.h>

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// A 32-bit memory DC of 20 x 10 pixels with its bitmap selected.
class MemoryCanvas {
public:
    // A null source gives a memory DC compatible with the screen. Such a DC starts with a 1 x 1
    // monochrome bitmap, so without the selected one there would be no room to draw and no colour
    // to read back.
    MemoryCanvas()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.Attach(::CreateBitmap(20, 10, 1, 32, nullptr));
        dc.SelectObject(&bitmap);
    }

    CDC dc;
    CBitmap bitmap;
};

TEST(DeviceContext, FillSolidRectPaintsAndKeepsTheBackgroundColour)
{
    MemoryCanvas canvas;
    ASSERT_NE(nullptr, canvas.dc.m_hDC);
    // Blue differs from the fill colour, so a fill that left red behind as the background would be
    // noticed below.
    canvas.dc.SetBkColor(kBlue);
    // Right and bottom are exclusive: pixels 2 to 4 are painted, so (3,3) lies inside and (6,6)
    // outside.
    const RECT rect = {2, 2, 5, 5};
    canvas.dc.FillSolidRect(&rect, kRed);
    EXPECT_EQ(kRed, ::GetPixel(canvas.dc, 3, 3));
    EXPECT_NE(kRed, ::GetPixel(canvas.dc, 6, 6));
    EXPECT_EQ(kBlue, ::GetBkColor(canvas.dc));
}

TEST(DeviceContext, RestoreDcUndoesChangesSinceSaveDc)
{
    MemoryCanvas canvas;
    const int saved = canvas.dc.SaveDC();
    ASSERT_NE(0, saved);
    canvas.dc.SetBkMode(TRANSPARENT);
    const RECT clip = {1, 2, 8, 9};
    canvas.dc.IntersectClipRect(&clip);
    RECT box;
    EXPECT_EQ(SIMPLEREGION, canvas.dc.GetClipBox(&box));
    // The clip lies wholly inside the 20 x 10 bitmap, so the clip box is exactly the rectangle
    // asked for.
    EXPECT_TRUE(::EqualRect(&clip, &box));

    EXPECT_TRUE(canvas.dc.RestoreDC(saved));
    EXPECT_EQ(OPAQUE, ::GetBkMode(canvas.dc));
    canvas.dc.GetClipBox(&box);
    // The right edge is back at the bitmap's width, where the clip had set it to 8.
    EXPECT_EQ(20, box.right);
}

TEST(DeviceContext, BitBltCopiesPixelsBetweenContexts)
{
    MemoryCanvas source;
    MemoryCanvas target;
    const RECT all = {0, 0, 20, 10};
    source.dc.FillSolidRect(&all, kRed);
    target.dc.FillSolidRect(&all, kBlue);
    // A 4 x 4 copy covers pixels 0 to 3, so (3,3) is the last one copied and (4,4) the first left
    // blue.
    EXPECT_TRUE(target.dc.BitBlt(0, 0, 4, 4, &source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(kRed, ::GetPixel(target.dc, 3, 3));
    EXPECT_EQ(kBlue, ::GetPixel(target.dc, 4, 4));
}

TEST(DeviceContext, MemoryContextIsNotAPrinter)
{
    MemoryCanvas canvas;
    EXPECT_FALSE(canvas.dc.IsPrinting());
}

TEST(DeviceContext, SelectObjectReturnsTheDisplacedObject)
{
    MemoryCanvas canvas;
    CBrush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(kRed));
    HGDIOBJ previous = canvas.dc.SelectObject(&brush);
    EXPECT_NE(nullptr, previous);
    // Putting the previous object back returns the brush, and also takes it out of the DC before
    // its destructor runs.
    EXPECT_EQ(brush.m_hObject, canvas.dc.SelectObject(previous));
}

TEST(DeviceContext, DestructorDeletesTheContextUnlessDetached)
{
    HDC deleted;
    HDC detached;
    {
        CDC owner;
        ASSERT_TRUE(owner.CreateCompatibleDC(nullptr));
        deleted = owner.m_hDC;
        CDC borrower;
        ASSERT_TRUE(borrower.CreateCompatibleDC(nullptr));
        detached = borrower.Detach();
    }
    // GetObjectType returns 0 for a handle that is no longer a GDI object. The detached handle
    // belongs to the test, which deletes it itself.
    EXPECT_EQ(0u, ::GetObjectType(deleted));
    EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), ::GetObjectType(detached));
    ::DeleteDC(detached);
}

TEST(GdiObject, DestructorDeletesTheObjectUnlessDetached)
{
    HGDIOBJ deleted;
    HGDIOBJ detached;
    {
        CBrush owner;
        ASSERT_TRUE(owner.CreateSolidBrush(kRed));
        deleted = owner.m_hObject;
        CBrush borrower;
        ASSERT_TRUE(borrower.CreateSolidBrush(kBlue));
        detached = borrower.Detach();
    }
    EXPECT_EQ(0u, ::GetObjectType(deleted));
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), ::GetObjectType(detached));
    ::DeleteObject(detached);
}

TEST(GdiObject, AttachAndCreateRefuseWhileAnObjectIsHeld)
{
    CBrush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(kRed));
    HGDIOBJ held = brush.m_hObject;
    HBRUSH other = ::CreateSolidBrush(kBlue);
    // A refused Attach takes no ownership, so the test still has to delete the second brush. The
    // colour read below shows that the first brush is unchanged.
    EXPECT_FALSE(brush.Attach(other));
    EXPECT_FALSE(brush.CreateSolidBrush(kBlue));
    EXPECT_EQ(held, brush.m_hObject);
    ::DeleteObject(other);
    LOGBRUSH logBrush = {};
    ASSERT_TRUE(brush.GetLogBrush(&logBrush));
    EXPECT_EQ(kRed, logBrush.lbColor);
}

TEST(GdiObject, CompatibleBitmapHasTheAskedSize)
{
    MemoryCanvas canvas;
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&canvas.dc, 7, 3));
    BITMAP info = {};
    ASSERT_TRUE(bitmap.GetBitmap(&info));
    EXPECT_EQ(7, info.bmWidth);
    EXPECT_EQ(3, info.bmHeight);
}

// Paints through CPaintDC and remembers what it saw.
class PaintedWindow : public CWnd {
public:
    bool painted = false;
    RECT paintRect = {};

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            painted = dc.m_hDC != nullptr;
            // The rectangle is copied out because the paint DC, and its paint structure with it,
            // ends with this block.
            paintRect = dc.m_ps.rcPaint;
            *result = 0;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

TEST(PaintDC, PaintsTheInvalidAreaAndValidatesIt)
{
    PaintedWindow window;
    // WS_VISIBLE is needed because a hidden window gets no WM_PAINT. UpdateWindow sends the
    // message straight to the window procedure, so no message loop has to run.
    ASSERT_TRUE(window.SubclassWindow(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30,
                                                        nullptr, nullptr, nullptr, nullptr)));
    const RECT invalid = {5, 5, 10, 10};
    ::InvalidateRect(window.m_hWnd, &invalid, FALSE);
    ::UpdateWindow(window.m_hWnd);
    EXPECT_TRUE(window.painted);
    // The new window may already have a larger invalid area, so the painted rectangle only has to
    // contain the asked one.
    EXPECT_LE(window.paintRect.left, 5);
    EXPECT_GE(window.paintRect.right, 10);
    RECT stillInvalid;
    EXPECT_FALSE(::GetUpdateRect(window.m_hWnd, &stillInvalid, FALSE));
    window.DestroyWindow();
}

TEST(PaintDC, ThrowsResourceExceptionWithoutAWindow)
{
    CWnd noWindow;
    try {
        CPaintDC dc(&noWindow);
        FAIL() << "no exception";
    } catch (CResourceException* e) {
        // The exception is thrown as a pointer, and whoever catches it releases it with Delete.
        e->Delete();
    }
}

}  // namespace
