/*
 * Has COM load the engine's DLL by requesting its class object, which the local reference releases
 * on return.
 */
#include "EngineClassObject.h"

#include "MonitoringEngine.h"

#include "base/ComReference.h"

#include <objbase.h>

namespace Cmn {

EngineClassRequest RequestEngineClassObject()
{
    Util::ComReference<IUnknown> classObject;
    const HRESULT result =
        ::CoGetClassObject(ENGINE_CLSID, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, classObject.Receive());
    // Other success codes, such as S_FALSE, do not count as served.
    return {result, result == S_OK && classObject.IsValid()};
}

}  // namespace Cmn
