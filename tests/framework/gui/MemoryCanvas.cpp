/*
 * Creates a filled off-screen bitmap and later compares its pixels with that fill.
 */
#include "MemoryCanvas.h"

#include <stdexcept>

MemoryCanvas::MemoryCanvas(int width, int height, COLORREF fill) : m_width(width), m_height(height), m_fill(fill)
{
    if (!m_dc.CreateCompatibleDC(nullptr) || !m_bitmap.Attach(::CreateBitmap(width, height, 1, 32, nullptr)))
        throw std::runtime_error("the memory canvas cannot be created");
    // A new memory DC holds just a one-by-one monochrome bitmap, so filling has to wait for this.
    m_dc.SelectObject(&m_bitmap);
    const RECT all = {0, 0, width, height};
    m_dc.FillSolidRect(&all, fill);
}

bool MemoryCanvas::IsUntouched() const
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (Pixel(x, y) != m_fill)
                return false;
    return true;
}
