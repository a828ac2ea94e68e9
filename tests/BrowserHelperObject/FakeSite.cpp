/*
 * Answers both interfaces through one path and keeps a plain, unsynchronised reference count.
 */
#include "FakeSite.h"

#include <exdisp.h>

FakeSite::FakeSite() : m_browser(this) {}

FakeSite::FakeSite(FakeSite* browser) : m_browser(browser) {}

HRESULT FakeSite::QueryInterface(REFIID iid, void** out)
{
    IUnknown* answer = nullptr;
    if (iid == IID_IUnknown) {
        answer = this;
    } else if (iid == IID_IWebBrowser2) {
        // Counted before the answer is known, so a query refused for want of a browser counts too.
        ++m_webBrowserQueries;
        answer = m_browser;
    }
    *out = answer;
    if (!answer)
        return E_NOINTERFACE;
    answer->AddRef();
    return S_OK;
}

ULONG FakeSite::AddRef()
{
    return static_cast<ULONG>(++m_refCount);
}

ULONG FakeSite::Release()
{
    return static_cast<ULONG>(--m_refCount);
}
