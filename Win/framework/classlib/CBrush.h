// A GDI brush owned by the object.
#pragma once

#include "CGdiObject.h"

class CBrush : public CGdiObject {
public:
    // FALSE when the brush cannot be created or a brush is already held.
    BOOL CreateSolidBrush(COLORREF color);
    // Fills `logBrush`; FALSE when nothing is held or the query fails.
    BOOL GetLogBrush(LOGBRUSH* logBrush) const;
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};
