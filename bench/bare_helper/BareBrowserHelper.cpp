// The baseline of the frame benchmarks: an in-process server with one class that
// implements only IObjectWithSite and hands the browser to the engine's InitVantrel
// directly, without start-up work, load policy, guarded calls or error reporting.
// regsvr32 registers its class (HKEY_LOCAL_MACHINE\Software\Classes); tools/bench makes
// it a Browser Helper Object only while it measures it.
#include "BareBrowserHelper.h"

#include "engine/MonitoringEngine.h"

#include <windows.h>
#include <exdisp.h>
#include <objbase.h>
#include <ocidl.h>

#include <atomic>
#include <string>

namespace {

HMODULE s_module = nullptr;
std::atomic<long> s_locks{0};
std::atomic<Cmn::InitVantrelProc> s_initVantrel{nullptr};

// The engine is found as the add-on finds it when it is not on the search path: COM loads
// it through its registered class, then the entry point is looked up once.
Cmn::InitVantrelProc InitVantrelEntryPoint()
{
    if (Cmn::InitVantrelProc proc = s_initVantrel.load())
        return proc;
    IUnknown* engineClass = nullptr;
    if (SUCCEEDED(::CoGetClassObject(Cmn::ENGINE_CLSID, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                     reinterpret_cast<void**>(&engineClass))))
        engineClass->Release();
    const HMODULE engine = ::GetModuleHandleW(Cmn::kEngine64FileName);
    const auto proc = engine ? reinterpret_cast<Cmn::InitVantrelProc>(
                                   reinterpret_cast<void*>(::GetProcAddress(engine, Cmn::kInitVantrelName)))
                             : nullptr;
    s_initVantrel = proc;
    return proc;
}

class BareHelper final : public IObjectWithSite {
public:
    BareHelper() { ++s_locks; }
    ~BareHelper() { --s_locks; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IObjectWithSite) {
            *object = static_cast<IObjectWithSite*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_references); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const long left = --m_references;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    STDMETHODIMP SetSite(IUnknown* site) override
    {
        const Cmn::InitVantrelProc initVantrel = InitVantrelEntryPoint();
        if (!initVantrel)
            return E_FAIL;
        if (m_browser) {
            initVantrel(&m_browser, false, &m_cookie);
            m_browser->Release();
            m_browser = nullptr;
            m_cookie = 0;
        }
        if (site && SUCCEEDED(site->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser))))
            initVantrel(&m_browser, true, &m_cookie);
        return S_OK;
    }
    STDMETHODIMP GetSite(REFIID iid, void** site) override
    {
        if (!site)
            return E_POINTER;
        *site = nullptr;
        return m_browser ? m_browser->QueryInterface(iid, site) : E_FAIL;
    }

private:
    std::atomic<long> m_references{1};
    IWebBrowser2* m_browser = nullptr;
    LONG m_cookie = 0;
};

class BareFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One static factory: its references do not matter.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        BareHelper* helper = new (std::nothrow) BareHelper();
        if (!helper)
            return E_OUTOFMEMORY;
        const HRESULT result = helper->QueryInterface(iid, object);
        helper->Release();
        return result;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        lock ? ++s_locks : --s_locks;
        return S_OK;
    }
};

BareFactory s_factory;

std::wstring ClassKeyPath()
{
    wchar_t* text = nullptr;
    if (FAILED(::StringFromCLSID(Bench::CLSID_BareBrowserHelper, &text)))
        return std::wstring();
    std::wstring path = std::wstring(L"Software\\Classes\\CLSID\\") + text;
    ::CoTaskMemFree(text);
    return path;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        s_module = instance;
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (clsid != Bench::CLSID_BareBrowserHelper)
        return CLASS_E_CLASSNOTAVAILABLE;
    return s_factory.QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow()
{
    return s_locks == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(s_module, path, MAX_PATH);
    const std::wstring key = ClassKeyPath() + L"\\InprocServer32";
    if (length == 0 || length == MAX_PATH || key.size() < 20)
        return E_FAIL;
    const DWORD pathBytes = (length + 1) * sizeof(wchar_t);
    static const wchar_t kApartment[] = L"Apartment";
    if (::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, path, pathBytes) != ERROR_SUCCESS ||
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ThreadingModel", REG_SZ, kApartment,
                          sizeof(kApartment)) != ERROR_SUCCESS)
        return E_FAIL;
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    const std::wstring key = ClassKeyPath();
    if (key.empty())
        return E_FAIL;
    const LSTATUS status = ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : E_FAIL;
}
