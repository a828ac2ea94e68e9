// Off-screen painting of one rectangle: everything drawn into GetDrawDC() lands in a
// memory bitmap, which is copied to the target in one step when the object is
// destroyed, so the screen never shows a half-painted state.
#pragma once

#include "CheckedGDI.h"

#include "classlib/CBitmap.h"
#include "classlib/CDC.h"

#include <windows.h>

namespace GUI {

class MemoryDC {
public:
    // `rect` is in the target's logical coordinates, and drawing into GetDrawDC() uses
    // the same coordinates. Never fails: for an empty rectangle, in a remote session
    // (where a bitmap costs more than it saves) or when the memory DC or bitmap cannot be
    // created, GetDrawDC() is the target itself.
    MemoryDC(CDC* target, const RECT& rect);
    // Copies the drawing to the target (within its clip box unless m_noClip) unless
    // m_discard; keeps the last error.
    virtual ~MemoryDC();

    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    CDC* GetDrawDC();

    // Copy the whole rectangle back, without asking the target for its clip box.
    bool m_noClip = false;
    // Copy nothing back.
    bool m_discard = false;

private:
    bool DrawsToMemory() const { return m_useMemory && m_bitmapReady; }
    void CopyToTarget();

    CDC* m_target;
    RECT m_rect;
    RECT m_blitRect;
    bool m_useMemory;
    bool m_bitmapReady = false;
    CDC m_memDC;
    CheckedGDI<CBitmap> m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
};

}  // namespace GUI
