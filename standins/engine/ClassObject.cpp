// The engine's COM class ENGINE_CLSID. Its class object exists so that COM can load the
// engine from its registration; the class has no instances.
#include "Journal.h"

#include "engine/MonitoringEngine.h"

#include <windows.h>
#include <unknwn.h>

namespace {

// One static object for the life of the module; its reference count does not matter.
class EngineClassFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

EngineClassFactory s_classFactory;

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    ReferenceEngine::WriteJournalLine(EngineJournalFormat::ClassObjectLine());
    if (clsid != Cmn::ENGINE_CLSID) {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return s_classFactory.QueryInterface(iid, out);
}

// Bound callers keep the engine's entry point, so the engine never lets COM unload it.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return S_FALSE;
}
