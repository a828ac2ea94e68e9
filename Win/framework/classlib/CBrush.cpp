/*
 * Makes and queries a brush; the held-handle check comes before creation so that no new brush
 * leaks.
 */
#include "CBrush.h"

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    if (m_hObject)
        return FALSE;
    return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::GetLogBrush(LOGBRUSH* logBrush) const
{
    return m_hObject && GetObject(sizeof(LOGBRUSH), logBrush) == sizeof(LOGBRUSH);
}
