#include "EnrolixApp.h"

#include "ComApartment.h"
#include "EngineInstallation.h"
#include "EngineRegistrationCall.h"
#include "ProductIdentifiers.h"
#include "RegistrationVersions.h"

#include "errors/TopLevelExceptionFilter.h"
#include "identity/ReportContext.h"
#include "options/AppOptionReadScope.h"
#include "reporting/PendingReportSender.h"

// The empty name makes the product name the application name.
EnrolixApp::EnrolixApp() : VtUI::AppCore(std::wstring()) {}

bool EnrolixApp::DoInitInstance()
{
    Util::InstallTopLevelExceptionFilter();
    VtUI::BuildReportContext();
    CWinApp::InitInstance();

    // Every logon pays for this run: nothing beyond the look for reports kept to be sent
    // later and the two registry reads happens unless there is something to do. The kept
    // reports go first, so that they go whatever the registration does: also when it fails
    // and its error dialog ends the program, or takes it down with a fault.
    const bool sendingOver = VtUI::SendPendingReportsAtLogon();
    if (IsUserRegistrationDue())
        BringRegistrationUpToDate();
    if (!sendingOver) {
        // Past the logon's time limit the sending thread is still inside a network call: the
        // process ends now, before its static objects are destroyed under that thread. The
        // report it was sending stays kept; the registration above was not held back by it.
        ::ExitProcess(0);
    }
    return true;
}

void EnrolixApp::BringRegistrationUpToDate()
{
    // The engine's registration may take its time, and the error dialog may follow.
    Cmn::AppOptionReadScope::End();
    const ComApartment apartment;
    if (CheckEngineInstallation() == EngineCheck::kProceed)
        RegisterPlugInForCurrentUser();
}

int EnrolixApp::DoExitInstance()
{
    VtUI::SetReportContext(nullptr);
    const int exitCode = CWinApp::ExitInstance();
    ClearCurrentApp();
    return exitCode;
}

std::wstring EnrolixApp::GetAppOptionsRegKey() const
{
    return Product::kOptionKeyPath;
}
