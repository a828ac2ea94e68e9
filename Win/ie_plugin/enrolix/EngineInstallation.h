// Whether the 32-bit engine that COM serves for the engine's class may be called: the
// product's own engine of this program's major version. Loading it through COM is what
// proves the installation; a broken one is reported with a hint to run the setup again.
#pragma once

#include <windows.h>

#include <string>

enum class EngineCheck { kProceed, kSkip };

// Needs COM on the thread. kProceed: "vantrelpro.dll" serves the class and its product
// major version is this program's; the engine is then pinned (loaded once more by its
// full path, never released). kSkip, silently: the other edition's "vantrel.dll" serves
// it, or the engine has another major version. Throws std::runtime_error "Module find
// failed" when neither engine module is loaded after COM served the class, and
// Util::HRESULTException (BuildEngineNotInstalledMessage, COM's HRESULT) when COM fails.
EngineCheck CheckEngineInstallation();

// The message of a failed class-object request: the reinstall advice, then
// "h=0x<engine handle, lower-case hex>" and " v=<versionText>", then "[EXP:456]" after an
// empty line. Lines end in "\r\n".
std::wstring BuildEngineNotInstalledMessage(HMODULE engine, const std::wstring& versionText);
