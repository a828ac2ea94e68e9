// Window operations shared by the framework's dialogs that fail loudly instead of
// returning null. A class mixes in WindowHelper<Self>, which names the class itself as
// the window to search and the owner of its message boxes.
#pragma once

#include "classlib/CWnd.h"

#include <windows.h>

#include <string>

namespace GUI {

class WindowHelperImpl {
public:
    virtual ~WindowHelperImpl();
    // The window whose children GetChildWindow looks up.
    virtual CWnd* GetWnd() = 0;
    // The window that owns the message boxes.
    virtual CWnd* GetOwnerWnd() = 0;

    // The child with that control id. Throws std::runtime_error
    // "Failed to find child window id = <id>" when there is none.
    CWnd* GetChildWindow(UINT id);
    // ShowMessageBox owned by GetOwnerWnd(). (With UNICODE, windows.h renames this member
    // to MessageBoxW in every file alike.)
    int MessageBox(const std::wstring& text, const wchar_t* caption, UINT type);
};

template <typename T>
class WindowHelper : public WindowHelperImpl {
public:
    CWnd* GetWnd() override { return static_cast<T*>(this); }
    CWnd* GetOwnerWnd() override { return static_cast<T*>(this); }
};

}  // namespace GUI
