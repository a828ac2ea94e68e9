#include "HelperModules.h"

#include "HostOutput.h"

#include "base/TextConversion.h"

namespace BrowserHost {

void HelperModules::Keep(const RegisteredHelper& helper, IUnknown* object)
{
    const Util::AutoLock lock(m_lock);
    if (m_modules.count(helper.name))
        return;
    // The object's first method lives in the module that implements it.
    const void* firstMethod = (*reinterpret_cast<void* const* const*>(object))[0];
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(firstMethod), &module))
        m_modules.emplace(helper.name, Cmn::AutoFreeLibrary(module));
}

void HelperModules::AskCanUnloadNowAndRelease()
{
    const Util::AutoLock lock(m_lock);
    for (auto& entry : m_modules) {
        const HMODULE module = entry.second.Get();
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(module, path, MAX_PATH);
        using CanUnloadNowProc = HRESULT(STDAPICALLTYPE*)();
        const auto canUnloadNow =
            reinterpret_cast<CanUnloadNowProc>(reinterpret_cast<void*>(::GetProcAddress(module, "DllCanUnloadNow")));
        PrintLine("helper " + entry.first + " module " + Util::WideToUtf8(path) + " DllCanUnloadNow " +
                  (canUnloadNow ? HResultText(canUnloadNow()) : std::string("missing")));
        entry.second.Reset();
    }
    m_modules.clear();
}

}  // namespace BrowserHost
