#include "ExceptionPresenter.h"

#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"

namespace Util {

namespace {

ExceptionPresenter& Presenter()
{
    static ExceptionPresenter presenter;
    return presenter;
}

std::wstring ApplicationName()
{
    const CWinApp* app = CWinApp::GetCurrent();
    return app ? app->GetAppName() : std::wstring();
}

}  // namespace

void SetExceptionPresenter(ExceptionPresenter presenter)
{
    Presenter() = std::move(presenter);
}

int ShowExceptionDialog(const std::wstring& kind, const std::wstring& text, CWnd* parent,
                        const std::wstring& dumpPath)
{
    if (Presenter())
        return Presenter()(kind, text, parent, dumpPath);
    const std::wstring caption = ApplicationName() + L" - " + kind;
    return ::MessageBoxW(parent ? parent->GetSafeHwnd() : nullptr, text.c_str(), caption.c_str(),
                         MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace Util
