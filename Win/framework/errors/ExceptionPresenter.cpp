#include "ExceptionPresenter.h"

#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"
#include "options/AppOptionReadScope.h"

namespace Util {

namespace {

ExceptionPresenter& TestPresenter()
{
    // Built on first use, so static initialisers in other files can already set it.
    static ExceptionPresenter presenter;
    return presenter;
}

ExceptionPresenter& ExceptionDialog()
{
    static ExceptionPresenter dialog;
    return dialog;
}

}  // namespace

void SetExceptionPresenterForTesting(ExceptionPresenter presenter)
{
    TestPresenter() = std::move(presenter);
}

void SetExceptionDialog(ExceptionPresenter dialog)
{
    ExceptionDialog() = std::move(dialog);
}

int PresentException(const std::wstring& kind, const std::wstring& text, CWnd* parent, const std::wstring& dumpPath)
{
    // The user may take as long as they like: options read from now on, after the dialog
    // among them, must see the key as it is then.
    Cmn::AppOptionReadScope::End();
    if (TestPresenter())
        return TestPresenter()(kind, text, parent, dumpPath);
    if (ExceptionDialog())
        return ExceptionDialog()(kind, text, parent, dumpPath);
    return ShowExceptionMessageBox(kind, text, parent);
}

int ShowExceptionMessageBox(const std::wstring& kind, const std::wstring& text, CWnd* parent)
{
    const std::wstring caption = CWinApp::GetCurrentAppName() + L" - " + kind;
    // MessageBoxW returns 0 when it cannot show the box, which counts as not continuing.
    return ::MessageBoxW(parent ? parent->GetSafeHwnd() : nullptr, text.c_str(), caption.c_str(),
                         MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace Util
