/*
 * Each function first looks the control up through the exchange context, then copies one way: from
 * control to variable when m_bSaveAndValidate is set, otherwise from variable to control.
 */
#include "DataExchange.h"

#include "WindowText.h"

namespace GUI {

void DDX_TextString(CDataExchange* dx, int id, std::wstring& value)
{
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = GetWindowTextString(control);
    else
        SetWindowTextString(control, value);
}

void DDX_CheckBool(CDataExchange* dx, int id, bool& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    else
        ::SendMessageW(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace GUI
