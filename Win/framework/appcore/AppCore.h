// The application class of both deliverables: turns the class library's start-up and
// shut-down calls into a fixed sequence, process-wide set-up first and then the
// application's own step under a guarded call, so that no exception escapes into the
// class library or the host.
#pragma once

#include "classlib/CWinApp.h"

#include <string>

namespace VtUI {

class AppCore : public CWinApp {
public:
    // An empty name gives the product name.
    explicit AppCore(const std::wstring& appName);
    ~AppCore() override;

    // Option store, timer check, runtime handlers, the error dialog as the presentation
    // of error reports, then DoInitInstance guarded; false when DoInitInstance returned
    // false or threw.
    BOOL InitInstance() override;
    // DoExitInstance guarded; 0 when it threw.
    int ExitInstance() override;

protected:
    virtual bool DoInitInstance() = 0;
    virtual int DoExitInstance() = 0;
    // The option key's path below HKEY_CURRENT_USER.
    virtual std::wstring GetAppOptionsRegKey() const = 0;

private:
    void SafeInitInstance(bool& result);
    void SafeExitInstance(int& result);
};

}  // namespace VtUI
