/*
 * Recovers from a failed engine load by letting COM load the DLL, then looking it up by module
 * name; other binding failures become exceptions.
 */
#include "EngineComFallback.h"

#include "EngineClassObject.h"

#include "base/Exceptions.h"

#include <stdexcept>
#include <string>

namespace Cmn {

namespace {

HMODULE LoadEngineThroughCom(const wchar_t* engineModuleName)
{
    // Must precede the look-up: GetModuleHandleW finds just modules already loaded, and adds no
    // reference.
    const EngineClassRequest request = RequestEngineClassObject();
    if (!request.served)
        throw Util::HRESULTException(L"Module load failed", request.result);
    // Module look-ups ignore case.
    const HMODULE engine = ::GetModuleHandleW(engineModuleName);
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
