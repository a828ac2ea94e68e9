#include "WindowHelper.h"

#include "MessageBox.h"

#include <stdexcept>

namespace GUI {

WindowHelperImpl::~WindowHelperImpl() = default;

CWnd* WindowHelperImpl::GetChildWindow(UINT id)
{
    CWnd* child = GetWnd()->GetDlgItem(static_cast<int>(id));
    if (!child)
        throw std::runtime_error("Failed to find child window id = " + std::to_string(id));
    return child;
}

int WindowHelperImpl::MessageBox(const std::wstring& text, const wchar_t* caption, UINT type)
{
    return ShowMessageBox(GetOwnerWnd(), text, caption, type);
}

}  // namespace GUI
