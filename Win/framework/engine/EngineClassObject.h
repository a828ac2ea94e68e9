// Loading the engine through its COM registration: COM loads the DLL registered for
// ENGINE_CLSID when asked for its class object, and keeps it loaded after the object is
// given back, so the caller then finds the engine among the loaded modules.
#pragma once

#include <windows.h>

namespace Cmn {

struct EngineClassRequest {
    HRESULT result;  // CoGetClassObject's answer
    bool served;     // S_OK and an object: the engine is loaded
};

// Asks COM (in-process servers only) for the class object of ENGINE_CLSID and releases it
// at once. Needs COM on the thread.
EngineClassRequest RequestEngineClassObject();

}  // namespace Cmn
