// A device context owned by the object: deleted with it (DeleteDC) unless detached.
// Classes for device contexts that are released differently (CPaintDC) detach first.
#pragma once

#include <windows.h>

class CGdiObject;

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() { DeleteDC(); }

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // Takes ownership of `dc`. FALSE (nothing changes) for a null handle or while
    // another DC is held.
    BOOL Attach(HDC dc);
    // Gives up ownership without deleting.
    HDC Detach();
    // Deletes the held DC; FALSE when none is held or the deletion failed.
    BOOL DeleteDC();
    // A memory DC compatible with `dc` (the screen when null); FALSE when it cannot be
    // created or a DC is already held.
    BOOL CreateCompatibleDC(CDC* dc);

    // TRUE for a printer's device context.
    BOOL IsPrinting() const { return ::GetDeviceCaps(m_hDC, TECHNOLOGY) == DT_RASPRINTER; }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // 0 on failure.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int savedDC) { return ::RestoreDC(m_hDC, savedDC); }

    // Region type (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    int IntersectClipRect(LPCRECT rect)
    {
        return ::IntersectClipRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom);
    }

    // Return the object displaced from the DC (null on failure).
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    HGDIOBJ SelectObject(CGdiObject* object);
    HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }

    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    BOOL SetWindowOrg(int x, int y) { return ::SetWindowOrgEx(m_hDC, x, y, nullptr); }

    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sourceX, sourceY, rop);
    }
    BOOL FillRect(LPCRECT rect, HBRUSH brush) { return ::FillRect(m_hDC, rect, brush) != 0; }
    // Fills with `color` through an opaque background fill; the DC's background colour
    // is left as it was.
    void FillSolidRect(LPCRECT rect, COLORREF color);
};
