#include "TablinxApp.h"

#include "LoadPolicy.h"
#include "ProductIdentifiers.h"
#include "TablinxObjectTable.h"

#include "comlib/ComModule.h"
#include "engine/EngineComFallback.h"
#include "errors/TopLevelExceptionFilter.h"
#include "identity/ReportContext.h"
#include "platform/LazyProcBinding.h"
#include "platform/Paths.h"

// The empty name makes the product name the application name.
CTablinxApp::CTablinxApp() : VtUI::AppCore(std::wstring()) {}

bool CTablinxApp::DoInitInstance()
{
    ComLib::GetModule().Init(GetTablinxObjectTable(), GetInstanceHandle());
    Util::InstallTopLevelExceptionFilter();
    VtUI::BuildReportContext();
    if (!CWinApp::InitInstance())
        return false;

    if (!IsLoadAllowed(Util::GetExecutableFileName()))
        return false;
    Util::SetDelayLoadFailureHook(&Cmn::LoadEngineThroughComOnFailure);
    return true;
}

int CTablinxApp::DoExitInstance()
{
    Util::RemoveTopLevelExceptionFilter();
    ComLib::GetModule().Term();
    VtUI::SetReportContext(nullptr);
    const int exitCode = CWinApp::ExitInstance();
    ClearCurrentApp();
    return exitCode;
}

std::wstring CTablinxApp::GetAppOptionsRegKey() const
{
    return Product::kOptionKeyPath;
}
