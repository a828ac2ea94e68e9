// The modules that served the helpers. The host keeps its own reference to each, so the
// module stays loaded after the frame apartments have ended and it can be asked at the
// end whether it may be unloaded, as COM asks before it frees a library.
#pragma once

#include "RegisteredHelpers.h"

#include "base/AutoFreeLibrary.h"
#include "base/Lock.h"

#include <windows.h>
#include <unknwn.h>

#include <map>
#include <string>

namespace BrowserHost {

class HelperModules {
public:
    HelperModules() = default;
    HelperModules(const HelperModules&) = delete;
    HelperModules& operator=(const HelperModules&) = delete;

    // Takes a reference to the module whose code implements `object`, once per helper.
    void Keep(const RegisteredHelper& helper, IUnknown* object);

    // For each kept module: prints its path and the result of its DllCanUnloadNow, then
    // drops the reference.
    void AskCanUnloadNowAndRelease();

private:
    Util::Lock m_lock;
    std::map<std::string, Cmn::AutoFreeLibrary> m_modules;  // by helper name
};

}  // namespace BrowserHost
