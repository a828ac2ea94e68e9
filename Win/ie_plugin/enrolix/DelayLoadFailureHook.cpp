#include "DelayLoadFailureHook.h"

#include "EngineModule.h"

#include "base/TextConversion.h"
#include "engine/MonitoringEngine.h"
#include "identity/ProductIdentity.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <stdexcept>

HMODULE DelayLoadFailureHook(unsigned notification, const Util::BindingFailure&)
{
    if (notification == dliFailLoadLib)
        throw std::runtime_error("Module load failed");
    if (notification == dliFailGetProc) {
        const std::wstring text = BuildProcLookupFailedText(Util::GetModuleVersionText(FindLoadedEngine()),
                                                            Util::GetExecutableFileName(), VtUI::GetVersionText());
        // Exception texts travel as UTF-8, which is how every report reads them back.
        throw std::runtime_error(Util::WideToUtf8(text));
    }
    throw std::runtime_error("Proc lookup failed dlN=" + std::to_string(notification));
}

std::wstring BuildProcLookupFailedText(const std::wstring& engineVersionText, const std::wstring& programFileName,
                                       const std::wstring& programVersionText)
{
    std::wstring text = L"Proc lookup failed dliFailGetProc";
    if (engineVersionText.empty() || engineVersionText == programVersionText)
        return text;
    text += L" - Vantrel has not been installed correctly. The version of ";
    text += Cmn::kEngine32ModuleName;
    text += L" is " + engineVersionText + L" but the version of " + programFileName + L" is " + programVersionText;
    text += L". Please reinstall Vantrel using the setup program at ";
    text += kDownloadPageAddress;
    text += L" . ";
    return text;
}
