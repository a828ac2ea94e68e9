#include "EnrolixApp.h"

#include "ComApartment.h"
#include "EngineInstallation.h"
#include "EngineRegistrationCall.h"
#include "ProductIdentifiers.h"
#include "RegistrationVersions.h"

#include "errors/RunProtected.h"
#include "identity/ReportContext.h"

// The empty name makes the product name the application name.
EnrolixApp::EnrolixApp() : VtUI::AppCore(std::wstring()) {}

bool EnrolixApp::DoInitInstance()
{
    Util::InstallTopLevelExceptionFilter();
    VtUI::BuildReportContext();
    CWinApp::InitInstance();

    // Every logon pays for this run: nothing beyond the two registry reads happens
    // unless the user's registration is behind.
    if (!IsUserRegistrationDue())
        return true;

    const ComApartment apartment;
    if (CheckEngineInstallation() == EngineCheck::kProceed)
        RegisterPlugInForCurrentUser();
    return true;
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
