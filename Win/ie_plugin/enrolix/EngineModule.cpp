#include "EngineModule.h"

#include "engine/MonitoringEngine.h"

HMODULE FindLoadedEngine()
{
    return ::GetModuleHandleW(Cmn::kEngine32ModuleName);
}
