// Puts every window message of a dialog under a guarded call, so that an exception thrown
// by any of its handlers is reported instead of escaping into the message loop. When the
// user continues, the message counts as not handled.
#pragma once

#include "ErrorReport.h"
#include "RunProtected.h"

#include <windows.h>

template <typename Base>
class CatchMsgLevelException : public Base {
public:
    using Base::Base;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        *result = 0;
        BOOL handled = FALSE;
        Util::RunProtected([&] { handled = Base::OnWndMsg(message, wParam, lParam, result); }, this, std::wstring(),
                           [=] { return Util::DescribeWindowMessage(message, wParam, lParam); });
        return handled;
    }
};
