/*
 * Finds dialog controls by id and binds them to window objects, reporting failure by exception.
 */
#include "CDataExchange.h"

#include "CWnd.h"

#include <stdexcept>
#include <string>

HWND CDataExchange::PrepareCtrl(int id) const
{
    HWND control = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), id);
    if (!control)
        throw std::runtime_error("Dialog control not found: id = " + std::to_string(id));
    return control;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    HWND window = dx->PrepareCtrl(id);
    // The exchange runs again on each UpdateData, so an object that already has its window is left
    // alone.
    if (control.GetSafeHwnd())
        return;
    if (!control.SubclassWindow(window))
        throw std::runtime_error("Dialog control cannot be bound: id = " + std::to_string(id));
}
