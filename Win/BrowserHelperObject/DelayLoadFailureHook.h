// The add-on's failure hook for binding the engine: when the engine is not on the search
// path, COM loads it from the registration of ENGINE_CLSID. Installed with
// Util::SetDelayLoadFailureHook once the module may run in its host process.
#pragma once

#include "platform/LazyProcBinding.h"

// dliFailLoadLib: the engine module that CoGetClassObject(ENGINE_CLSID) loaded (the
// module keeps only COM's load reference). Throws std::runtime_error "Module find failed"
// when COM served the class from a module of another name, and Util::HRESULTException
// "Module load failed" with COM's HRESULT when COM failed. Any other notification throws
// std::runtime_error "Proc lookup failed dlN=<notification>". Never returns null.
HMODULE DelayLoadFailureHook(unsigned notification, const Util::BindingFailure& details);
