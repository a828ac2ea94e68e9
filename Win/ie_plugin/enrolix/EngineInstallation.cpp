#include "EngineInstallation.h"

#include "EngineModule.h"
#include "ProductVersion.h"

#include "base/Exceptions.h"
#include "engine/EngineClassObject.h"
#include "engine/MonitoringEngine.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace {

constexpr WORD kAcceptedEngineMajorVersion = PRODUCT_VERSION_MAJOR;

WORD ProductMajorVersion(HMODULE module)
{
    return HIWORD(Util::GetFixedFileInfo(Util::GetFileVersionBlock(module)).dwProductVersionMS);
}

// One more reference, never released: the engine must outlive COM's own, which goes when
// COM is uninitialised before the program ends.
void PinModule(HMODULE module)
{
    ::LoadLibraryW(Util::GetModulePathName(module).c_str());
}

}  // namespace

EngineCheck CheckEngineInstallation()
{
    const Cmn::EngineClassRequest request = Cmn::RequestEngineClassObject();
    if (!request.served) {
        const HMODULE engine = FindLoadedEngine();
        throw Util::HRESULTException(BuildEngineNotInstalledMessage(engine, GetModuleVersionText(engine)),
                                     request.result);
    }

    const HMODULE engine = FindLoadedEngine();
    if (!engine) {
        if (::GetModuleHandleW(Cmn::kOtherEditionEngineModuleName))
            return EngineCheck::kSkip;
        throw std::runtime_error("Module find failed");
    }
    if (ProductMajorVersion(engine) != kAcceptedEngineMajorVersion)
        return EngineCheck::kSkip;
    PinModule(engine);
    return EngineCheck::kProceed;
}

std::wstring BuildEngineNotInstalledMessage(HMODULE engine, const std::wstring& versionText)
{
    std::wostringstream message;
    message << L"Vantrel is not correctly installed. This may occur if a reboot was requested during setup but has "
            << L"not yet been completed."
            << L"\r\n\r\nPlease re-run the setup program to fix the problem or uninstall Vantrel from the Control "
               L"Panel\r\n"
            << L"h=0x" << std::hex << reinterpret_cast<std::uintptr_t>(engine) << L" v=" << versionText
            << L"\r\n\r\n[EXP:456]";
    return message.str();
}
