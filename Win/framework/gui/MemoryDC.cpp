/*
 * Sets up a memory DC and a bitmap the size of the rectangle, and falls back to the target if a
 * step does not succeed. m_bitmapReady records the outcome, and both GetDrawDC() and the
 * destructor go by it. The copy happens in the destructor, so the target has to outlive this
 * object.
 */
#include "MemoryDC.h"

#include "base/LastErrorPreserver.h"

namespace GUI {

MemoryDC::MemoryDC(CDC* target, const RECT& rect)
    : m_target(target),
      m_rect(rect),
      m_blitRect(rect),
      m_useMemory(!::IsRectEmpty(&rect) && ::GetSystemMetrics(SM_REMOTESESSION) == 0)
{
    if (!m_useMemory || !m_memDC.CreateCompatibleDC(target))
        return;
    m_bitmapReady = m_bitmap.CreateCompatibleBitmap(target, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    if (!m_bitmapReady)
        return;
    m_oldBitmap = m_memDC.SelectObject(&m_bitmap);
    // The window origin puts the rectangle's corner at the bitmap's first pixel.
    m_memDC.SetMapMode(MM_ANISOTROPIC);
    m_memDC.SetWindowOrg(m_rect.left, m_rect.top);
}

MemoryDC::~MemoryDC()
{
    Util::LastErrorPreserver keepLastError;
    if (!m_discard && DrawsToMemory())
        CopyToTarget();
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    if (m_oldBitmap)
        m_memDC.SelectObject(m_oldBitmap);
    m_bitmap.DeleteObject();
    m_memDC.DeleteDC();
}

CDC* MemoryDC::GetDrawDC()
{
    return DrawsToMemory() ? &m_memDC : m_target;
}

void MemoryDC::CopyToTarget()
{
    RECT copied = m_blitRect;
    if (!m_noClip) {
        RECT clipBox = {};
        const int region = m_target->GetClipBox(&clipBox);
        // Nothing of the target can be painted: the copy would be wasted.
        if (region == ERROR || region == NULLREGION)
            return;
        ::IntersectRect(&copied, &clipBox, &m_blitRect);
    }
    // Source and destination use the same coordinates because of the window origin set in the
    // constructor.
    m_target->BitBlt(copied.left, copied.top, copied.right - copied.left, copied.bottom - copied.top, &m_memDC,
                     copied.left, copied.top, SRCCOPY);
}

}  // namespace GUI
