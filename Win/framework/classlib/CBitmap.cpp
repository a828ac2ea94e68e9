/*
 * Creates a bitmap only while none is held, since a refused Attach would leak the new handle.
 */
#include "CBitmap.h"

#include "CDC.h"

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    if (m_hObject)
        return FALSE;
    return Attach(::CreateCompatibleBitmap(dc->GetSafeHdc(), width, height));
}

BOOL CBitmap::GetBitmap(BITMAP* bitmap) const
{
    return m_hObject && GetObject(sizeof(BITMAP), bitmap) == sizeof(BITMAP);
}
