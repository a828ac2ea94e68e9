#include "EngineComFallback.h"

#include "MonitoringEngine.h"
#include "base/Exceptions.h"

#include <objbase.h>

#include <stdexcept>
#include <string>

namespace Cmn {

namespace {

HMODULE LoadEngineThroughCom(const wchar_t* engineModuleName)
{
    IUnknown* classObject = nullptr;
    const HRESULT result = ::CoGetClassObject(ENGINE_CLSID, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                              reinterpret_cast<void**>(&classObject));
    if (result != S_OK || !classObject) {
        if (classObject)
            classObject->Release();
        throw Util::HRESULTException(L"Module load failed", result);
    }
    // The class object was only needed to make COM load the engine; COM keeps it loaded.
    // Module look-ups ignore case.
    const HMODULE engine = ::GetModuleHandleW(engineModuleName);
    classObject->Release();
    if (!engine)
        throw std::runtime_error("Module find failed");
    return engine;
}

}  // namespace

HMODULE LoadEngineThroughComOnFailure(unsigned notification, const Util::BindingFailure& details)
{
    if (notification == dliFailLoadLib)
        return LoadEngineThroughCom(details.moduleName);
    throw std::runtime_error("Proc lookup failed dlN=" + std::to_string(notification));
}

}  // namespace Cmn
