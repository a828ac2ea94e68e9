#include "CommonControls.h"

#include "classlib/ThisModule.h"
#include "platform/LazyProcBinding.h"

#include <commctrl.h>

namespace GUI {

namespace {

using InitCommonControlsExProc = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);

Util::LazyProcBinding s_initCommonControlsEx(L"comctl32.dll", "InitCommonControlsEx");

// The activation context of a module's own manifest (resource 2), active while the object
// lives; nothing when the module has none.
class OwnManifestContext {
public:
    explicit OwnManifestContext(HMODULE module)
    {
        ACTCTXW request = {};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.hModule = module;
        request.lpResourceName = MAKEINTRESOURCEW(2);
        m_context = ::CreateActCtxW(&request);
        if (m_context == INVALID_HANDLE_VALUE)
            return;
        if (!::ActivateActCtx(m_context, &m_cookie)) {
            ::ReleaseActCtx(m_context);
            m_context = INVALID_HANDLE_VALUE;
        }
    }
    ~OwnManifestContext()
    {
        if (m_context == INVALID_HANDLE_VALUE)
            return;
        ::DeactivateActCtx(0, m_cookie);
        ::ReleaseActCtx(m_context);
    }
    OwnManifestContext(const OwnManifestContext&) = delete;
    OwnManifestContext& operator=(const OwnManifestContext&) = delete;

private:
    HANDLE m_context = INVALID_HANDLE_VALUE;
    ULONG_PTR m_cookie = 0;
};

InitCommonControlsExProc BindInitCommonControlsEx()
{
    const OwnManifestContext ownManifest(GetThisModuleInstance());
    return s_initCommonControlsEx.ResolveAs<InitCommonControlsExProc>();
}

}  // namespace

void InitCommonControlClasses(DWORD classes)
{
    // Bound once: the activation context is built from the manifest only for the first
    // call. A binding that throws is tried again by the next call.
    static const InitCommonControlsExProc initCommonControlsEx = BindInitCommonControlsEx();
    const INITCOMMONCONTROLSEX request = {sizeof(request), classes};
    initCommonControlsEx(&request);
}

}  // namespace GUI
