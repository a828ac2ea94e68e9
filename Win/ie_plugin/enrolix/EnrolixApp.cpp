#include "EnrolixApp.h"

#include "ComApartment.h"
#include "EngineInstallation.h"
#include "EngineRegistrationCall.h"
#include "ProductIdentifiers.h"
#include "RegistrationVersions.h"

#include "errors/RunProtected.h"
#include "identity/ReportContext.h"
#include "reporting/PendingReportSender.h"

// The empty name makes the product name the application name.
EnrolixApp::EnrolixApp() : VtUI::AppCore(std::wstring()) {}

bool EnrolixApp::DoInitInstance()
{
    Util::InstallTopLevelExceptionFilter();
    VtUI::BuildReportContext();
    CWinApp::InitInstance();

    // Every logon pays for this run: nothing beyond the two registry reads and one look
    // for reports kept to be sent later happens unless there is something to do.
    if (IsUserRegistrationDue())
        BringRegistrationUpToDate();
    VtUI::SendPendingReports();
    return true;
}

void EnrolixApp::BringRegistrationUpToDate()
{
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
