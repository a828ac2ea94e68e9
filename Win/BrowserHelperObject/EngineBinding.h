// The add-on's one call into the 64-bit monitoring engine, bound on first use: the engine
// is loaded by name, and through its COM registration when the failure hook is installed
// (engine/EngineComFallback.h). Process-wide; the engine is never unloaded.
#pragma once

#include "engine/MonitoringEngine.h"

// Calls the engine's InitVantrel (arguments as Cmn::InitVantrelProc). The first call binds
// it; a failed binding throws what the binding or the failure hook throws, and the next call
// tries again. A C++ exception of the engine's own compiler becomes Util::Exception
// (E_FAIL); a hardware fault in the engine passes on to the process's handlers.
void CallEngineInitVantrel(IWebBrowser2** browser, bool attach, LONG* cookie);

// Binds without calling: the engine's entry point, or the exception of a failed binding.
Cmn::InitVantrelProc BindInitVantrel();
