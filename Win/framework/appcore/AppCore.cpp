#include "AppCore.h"

#include "RuntimeHandlers.h"

#include "errors/ExceptionPresenter.h"
#include "errors/RunProtected.h"
#include "identity/ProductIdentity.h"
#include "options/AppOptionReadScope.h"
#include "options/AppOptions.h"
#include "reporting/ShowExceptionDialog.h"

#include <boost/bind/bind.hpp>
#include <boost/ref.hpp>

#include <stdexcept>
#include <string>

namespace VtUI {

namespace {

std::wstring NameOrProductName(const std::wstring& appName)
{
    return appName.empty() ? GetProductName() : appName;
}

void CheckPerformanceCounter()
{
    static const DWORD error = [] {
        LARGE_INTEGER frequency;
        return ::QueryPerformanceFrequency(&frequency) ? DWORD(0) : ::GetLastError();
    }();
    if (error != 0)
        throw std::runtime_error("Timer setup #1 failed " + std::to_string(static_cast<unsigned long>(error)));
}

}  // namespace

AppCore::AppCore(const std::wstring& appName) : CWinApp(NameOrProductName(appName).c_str()) {}

AppCore::~AppCore() = default;

BOOL AppCore::InitInstance()
{
    Cmn::AppOptions::Initialize(GetAppOptionsRegKey());
    // Start-up reads the guard's, the filter's and the application's options one after
    // another: one open of the key serves them all.
    const Cmn::AppOptionReadScope readScope;
    CheckPerformanceCounter();
    InstallAllocationFailureHandler();
    InstallPureVirtualCallHandler();
    Util::SetExceptionDialog(GUI::ShowExceptionDialog);

    bool result = false;
    Util::RunProtected(boost::bind(&AppCore::SafeInitInstance, this, boost::ref(result)), nullptr,
                       L"AppCore::SafeInitInstance");
    return result ? TRUE : FALSE;
}

int AppCore::ExitInstance()
{
    int result = 0;
    Util::RunProtected(boost::bind(&AppCore::SafeExitInstance, this, boost::ref(result)), nullptr,
                       L"AppCore::SafeExitInstance");
    return result;
}

void AppCore::SafeInitInstance(bool& result)
{
    result = DoInitInstance();
}

void AppCore::SafeExitInstance(int& result)
{
    result = DoExitInstance();
}

}  // namespace VtUI
