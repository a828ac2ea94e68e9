#include "EngineInstallation.h"

#include "EngineModule.h"
#include "ProductVersion.h"

#include "base/Exceptions.h"
#include "engine/EngineClassObject.h"
#include "engine/MonitoringEngine.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <cstdint>
#include <cwchar>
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
        throw Util::HRESULTException(BuildEngineNotInstalledMessage(engine, Util::GetModuleVersionText(engine)),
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
    static const wchar_t kAdvice[] =
        L"Vantrel is not correctly installed. This may occur if a reboot was requested during setup but has not yet "
        L"been completed.\r\n\r\nPlease re-run the setup program to fix the problem or uninstall Vantrel from the "
        L"Control Panel\r\n";
    wchar_t handle[2 * sizeof(void*) + 1];
    std::swprintf(handle, sizeof handle / sizeof handle[0], L"%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(engine)));
    return std::wstring(kAdvice) + L"h=0x" + handle + L" v=" + versionText + L"\r\n\r\n[EXP:456]";
}
