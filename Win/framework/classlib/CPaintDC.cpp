#include "CPaintDC.h"

#include "CException.h"
#include "CWnd.h"

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->GetSafeHwnd())
{
    if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
        throw new CResourceException();
}

CPaintDC::~CPaintDC()
{
    // The DC belongs to the paint cycle: EndPaint releases it, DeleteDC must not.
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}
