// The helper's one call into the 32-bit engine: the current user's registration of the
// browser plug-in, bound on first use like the add-on's engine call.
#pragma once

// Installs DelayLoadFailureHook, binds the engine's InitVantrel2 and calls it once. The
// engine must be loaded already (CheckEngineInstallation). Throws what the binding or the
// hook throws; a C++ exception of the engine's own compiler becomes Util::Exception
// (E_FAIL).
void RegisterPlugInForCurrentUser();
