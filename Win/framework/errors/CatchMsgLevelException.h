// Puts every window message of a dialog under a guarded call, so that an exception thrown
// by any of its handlers is reported instead of escaping into the message loop. When the
// user continues, the message counts as not handled and gets the default processing.
//
// The guard wraps the virtual OnWndMsg as the window procedure calls it, so the handlers
// of classes derived from the guarded one (their own OnWndMsg overrides) run inside it too.
#pragma once

#include "ErrorReport.h"
#include "RunProtected.h"

#include <windows.h>

template <typename Base>
class CatchMsgLevelException : public Base {
public:
    using Base::Base;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        BOOL handled = FALSE;
        Util::RunProtected([&] { handled = this->OnWndMsg(message, wParam, lParam, &result); }, this, std::wstring(),
                           [=] { return Util::DescribeWindowMessage(message, wParam, lParam); });
        if (!handled)
            result = this->DefWindowProc(message, wParam, lParam);
        return result;
    }
};
