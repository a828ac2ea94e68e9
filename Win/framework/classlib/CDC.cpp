/*
 * Keeps at most one device context per object and paints solid rectangles through it.
 */
#include "CDC.h"

#include "CGdiObject.h"

BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC || !::DeleteDC(m_hDC))
        return FALSE;
    m_hDC = nullptr;
    return TRUE;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_hDC)
        return FALSE;
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

HGDIOBJ CDC::SelectObject(CGdiObject* object)
{
    return ::SelectObject(m_hDC, object->GetSafeHandle());
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    // ExtTextOutW with ETO_OPAQUE and no text paints just the rectangle in the background colour,
    // so no brush has to be created and deleted.
    const COLORREF previous = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, previous);
}
