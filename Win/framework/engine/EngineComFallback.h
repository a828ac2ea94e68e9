// The failure hook for binding an engine that is not on the search path: COM loads the
// engine from the registration of ENGINE_CLSID. Installed with
// Util::SetDelayLoadFailureHook once a program may call its engine.
#pragma once

#include "platform/LazyProcBinding.h"

namespace Cmn {

// dliFailLoadLib: the module named in `details` that CoGetClassObject(ENGINE_CLSID)
// loaded (the caller keeps only COM's load reference). Throws std::runtime_error
// "Module find failed" when COM served the class from a module of another name, and
// Util::HRESULTException "Module load failed" with COM's HRESULT when COM failed. Any
// other notification throws std::runtime_error "Proc lookup failed dlN=<notification>".
// Never returns null.
HMODULE LoadEngineThroughComOnFailure(unsigned notification, const Util::BindingFailure& details);

}  // namespace Cmn
