// A GDI bitmap owned by the object.
#pragma once

#include "CGdiObject.h"

class CDC;

class CBitmap : public CGdiObject {
public:
    // A bitmap compatible with `dc`; FALSE when it cannot be created or a bitmap is
    // already held.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Fills `bitmap`; FALSE when nothing is held or the query fails.
    BOOL GetBitmap(BITMAP* bitmap) const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};
