// The application object of enrolix.exe: at logon, brings the current user's registration
// of the browser plug-in up to date by calling the 32-bit engine once when the machine's
// and the user's plug-in versions differ. No window, no arguments.
#pragma once

#include "appcore/AppCore.h"

class EnrolixApp : public VtUI::AppCore {
public:
    EnrolixApp();

protected:
    // Top-level filter, report context, the class library's start-up; then the error
    // reports kept after failed uploads are sent; then, only when the versions differ, COM
    // and the engine's registration call. True on every path that does not throw: the
    // program has nothing to keep running.
    bool DoInitInstance() override;
    // Clears the report context and runs the class library's shut-down once.
    int DoExitInstance() override;
    std::wstring GetAppOptionsRegKey() const override;

private:
    void BringRegistrationUpToDate();
    // Ends the process at once while the logon's sending thread is still at work.
    void EndNowIfStillSending() const;

    // False once the logon's sending has run past its time limit.
    bool m_sendingOver = true;
};
