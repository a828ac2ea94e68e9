// The COM object Internet Explorer creates in every browser frame. It hands the frame's
// browser to the monitoring engine when it gets a site and takes it back when the site is
// withdrawn or the object is finally released.
#pragma once

#include "ProductIdentifiers.h"

#include "base/ComReference.h"

#include <windows.h>
#include <exdisp.h>
#include <ocidl.h>

inline constexpr CLSID CLSID_BrowserHelperObject = Product::kAddOnClassId;

// Lives in the single-threaded apartment of its frame: the reference count and the
// fields are not locked. Only the module lock count, raised for the object's lifetime,
// is process-wide. Created with a reference count of 0; the creator's first
// QueryInterface raises it to 1. No COM method lets an exception escape.
class BrowserHelperObject : public IObjectWithSite {
public:
    BrowserHelperObject();

    BrowserHelperObject(const BrowserHelperObject&) = delete;
    BrowserHelperObject& operator=(const BrowserHelperObject&) = delete;

    // IUnknown and IObjectWithSite only; IUnknown is this same interface pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Stores the site and attaches the engine to its IWebBrowser2 (again on every call
    // with a usable site), or detaches when the site is null. E_FAIL when the engine
    // cannot be bound or throws; the new site stays stored and the next call retries.
    HRESULT STDMETHODCALLTYPE SetSite(IUnknown* site) override;
    // The stored site's answer to QueryInterface(iid); E_FAIL with *out null when no site
    // is stored; E_POINTER for a null `out`.
    HRESULT STDMETHODCALLTYPE GetSite(REFIID iid, void** out) override;

    // Run by the final Release (or by a creator whose QueryInterface failed). Detaches
    // the engine if it left a cookie for a browser still held, then lowers the module
    // lock count and releases browser and site.
    virtual ~BrowserHelperObject();

    // Registers (TRUE) or unregisters the class as Internet Explorer's Browser Helper
    // Object from the module's registry script; on Windows 8 and later first lets
    // AppContainer tabs read and execute a module outside the program-files (x86)
    // folder. The grant and the script's "Module" name the same file by the same text:
    // the loader's whole path of the module. The registrar's HRESULT; E_OUTOFMEMORY
    // without running the script when the class identifier cannot be put into text. The
    // module path lookup and the grant may throw.
    static HRESULT UpdateRegistry(BOOL doRegister);

private:
    void StoreSite(IUnknown* site);
    void ReplaceBrowserFrom(IUnknown* site);
    void DetachEngine();

    LONG m_refCount = 0;
    Util::ComReference<IUnknown> m_site;
    // The engine is handed this field's address.
    Util::ComReference<IWebBrowser2> m_browser;
    LONG m_cookie = 0;
};
