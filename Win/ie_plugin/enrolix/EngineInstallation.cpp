#include "EngineInstallation.h"

#include "EngineModule.h"
#include "ProductVersion.h"

#include "base/Exceptions.h"
#include "engine/MonitoringEngine.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"

#include <objbase.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace {

// Releases the class object on every way out: it was only asked for to make COM load
// the engine, which the loader then keeps.
class ClassObjectReference {
public:
    ClassObjectReference() = default;
    ~ClassObjectReference()
    {
        if (m_object)
            m_object->Release();
    }
    ClassObjectReference(const ClassObjectReference&) = delete;
    ClassObjectReference& operator=(const ClassObjectReference&) = delete;

    void** Receive() { return reinterpret_cast<void**>(&m_object); }
    bool IsSet() const { return m_object != nullptr; }

private:
    IUnknown* m_object = nullptr;
};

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
    ClassObjectReference classObject;
    const HRESULT result = ::CoGetClassObject(Cmn::ENGINE_CLSID, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                              classObject.Receive());
    if (result != S_OK || !classObject.IsSet()) {
        const HMODULE engine = FindLoadedEngine();
        throw Util::HRESULTException(BuildEngineNotInstalledMessage(engine, GetModuleVersionText(engine)), result);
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
            << L"\r\n\r\nPlease re-run the setup program to fix the problem or uninstall Vantrel from the Control Panel\r\n"
            << L"h=0x" << std::hex << reinterpret_cast<std::uintptr_t>(engine) << L" v=" << versionText
            << L"\r\n\r\n[EXP:456]";
    return message.str();
}
