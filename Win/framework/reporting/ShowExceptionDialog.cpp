#include "ShowExceptionDialog.h"

#include "ExceptionDlg.h"

#include "base/ScopeExit.h"
#include "classlib/CWaitCursor.h"
#include "errors/ExceptionPresenter.h"

#include <atomic>
#include <stdexcept>

namespace GUI {

namespace {

// Taken and given back as one step each, so that two threads reporting at once cannot
// both see it clear.
std::atomic<bool> s_dialogShowing{false};

}  // namespace

int ShowExceptionDialog(const std::wstring& kind, const std::wstring& text, CWnd* parent,
                        const std::wstring& dumpPath)
{
    INT_PTR result = -1;
    {
        // Both end with the dialog: the flag first, then the wait cursor, so that the
        // fallback box below shows the normal cursor.
        const CWaitCursor wait;
        if (s_dialogShowing.exchange(true))
            return 1;
        const Util::ScopeExit giveBackFlag([] { s_dialogShowing = false; });
        try {
            // Constructed inside the try: without an option store the constructor throws,
            // and the report must still reach the user.
            ExceptionDlg dialog(kind, text, parent, dumpPath);
            result = dialog.DoModal();
        } catch (const std::exception&) {
            // The result stays -1: the box below shows the report instead.
        }
    }
    if (result != -1)
        return static_cast<int>(result);
    return Util::ShowExceptionMessageBox(kind, text, parent);
}

}  // namespace GUI
