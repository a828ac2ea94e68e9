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
    m_sendingOver = VtUI::SendPendingReportsAtLogon();
    if (IsUserRegistrationDue())
        BringRegistrationUpToDate();
    EndNowIfStillSending();
    return true;
}

void EnrolixApp::EndNowIfStillSending() const
{
    // Past the logon's time limit the sending thread is still inside a network call: the
    // process ends now, before its static objects are destroyed under that thread. The
    // report it was sending stays kept; the registration was not held back by it.
    if (!m_sendingOver)
        ::ExitProcess(0);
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
    // A registration that threw left the start-up before its end: the same end, here.
    EndNowIfStillSending();
    VtUI::SetReportContext(nullptr);
    const int exitCode = CWinApp::ExitInstance();
    ClearCurrentApp();
    return exitCode;
}

std::wstring EnrolixApp::GetAppOptionsRegKey() const
{
    return Product::kOptionKeyPath;
}
