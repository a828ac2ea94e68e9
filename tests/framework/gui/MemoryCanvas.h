// A memory DC with a 32-bit bitmap selected, filled with one colour: drawing helpers
// paint into it and the tests read the pixels back exactly.
#pragma once

#include "classlib/CBitmap.h"
#include "classlib/CDC.h"

#include <windows.h>

class MemoryCanvas {
public:
    MemoryCanvas(int width, int height, COLORREF fill);
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    CDC& Dc() { return m_dc; }
    COLORREF Pixel(int x, int y) const { return ::GetPixel(m_dc, x, y); }
    // Whether every pixel still has the fill colour.
    bool IsUntouched() const;

private:
    // Declared first, so the DC holding it is deleted before it.
    CBitmap m_bitmap;
    CDC m_dc;
    int m_width;
    int m_height;
    COLORREF m_fill;
};
