#include "EngineClassObject.h"

#include "MonitoringEngine.h"

#include <objbase.h>

namespace Cmn {

EngineClassRequest RequestEngineClassObject()
{
    IUnknown* classObject = nullptr;
    const HRESULT result = ::CoGetClassObject(ENGINE_CLSID, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                              reinterpret_cast<void**>(&classObject));
    if (classObject)
        classObject->Release();
    return {result, result == S_OK && classObject != nullptr};
}

}  // namespace Cmn
