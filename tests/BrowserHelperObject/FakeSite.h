// A site or browser as Internet Explorer hands them to the add-on object, counting
// references and IWebBrowser2 queries. The add-on and the reference engine use a browser
// only through IUnknown, so a fake browser answers IWebBrowser2 with its IUnknown.
#pragma once

#include <windows.h>
#include <unknwn.h>

class FakeSite : public IUnknown {
public:
    // A browser: IWebBrowser2 is answered with this object itself, as Internet Explorer's
    // own site is its browser.
    FakeSite();
    // A site that hands out `browser` for IWebBrowser2, or E_NOINTERFACE when it is null.
    explicit FakeSite(FakeSite* browser);
    // Released references must balance; the object is never deleted by Release.
    virtual ~FakeSite() = default;

    FakeSite(const FakeSite&) = delete;
    FakeSite& operator=(const FakeSite&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // References held, starting at 1 for the test's own.
    LONG RefCount() const { return m_refCount; }
    int WebBrowserQueries() const { return m_webBrowserQueries; }

private:
    FakeSite* m_browser;
    LONG m_refCount = 1;
    int m_webBrowserQueries = 0;
};
