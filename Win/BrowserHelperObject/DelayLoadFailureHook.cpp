#include "DelayLoadFailureHook.h"

#include "engine/MonitoringEngine.h"
#include "errors/Exceptions.h"

#include <objbase.h>

#include <stdexcept>
#include <string>

namespace {

HMODULE LoadEngineThroughCom()
{
    IUnknown* classObject = nullptr;
    const HRESULT result = ::CoGetClassObject(Cmn::ENGINE_CLSID, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                              reinterpret_cast<void**>(&classObject));
    if (result != S_OK || !classObject) {
        if (classObject)
            classObject->Release();
        throw Util::HRESULTException(L"Module load failed", result);
    }
    // The class object was only needed to make COM load the engine; COM keeps it loaded.
    const HMODULE engine = ::GetModuleHandleW(Cmn::kEngine64ModuleName);
    classObject->Release();
    if (!engine)
        throw std::runtime_error("Module find failed");
    return engine;
}

}  // namespace

HMODULE DelayLoadFailureHook(unsigned notification, const Util::BindingFailure&)
{
    if (notification == dliFailLoadLib)
        return LoadEngineThroughCom();
    throw std::runtime_error("Proc lookup failed dlN=" + std::to_string(notification));
}
