// Row frame-attach: a browser frame's attach of the add-on after the first (bound) frame: creation
// through COM, SetSite(browser), SetSite(NULL), Release. The baseline is the same cycle
// with the bare browser helper, which hands the browser to the same engine entry point.
// Both classes must be registered, and the engine with them.
#include "BrowserHelperObject.h"

#include "bare_helper/BareBrowserHelper.h"
#include "harness/BenchHarness.h"

#include <windows.h>
#include <exdisp.h>
#include <objbase.h>
#include <ocidl.h>

#include <string>

namespace {

void AttachAndDetach(const CLSID& helperClass, IWebBrowser2* browser)
{
    IObjectWithSite* helper = nullptr;
    if (FAILED(::CoCreateInstance(helperClass, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                  reinterpret_cast<void**>(&helper))))
        Bench::Fail("a browser helper could not be created: is it registered?");
    const HRESULT attached = helper->SetSite(browser);
    const HRESULT detached = helper->SetSite(nullptr);
    helper->Release();
    if (attached != S_OK || detached != S_OK)
        Bench::Fail("SetSite failed: is the engine registered?");
}

}  // namespace

int main()
{
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        Bench::Fail("COM did not start");
    IWebBrowser2* browser = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                  reinterpret_cast<void**>(&browser))))
        Bench::Fail("no WebBrowser object");

    // The first frame of each binds the engine; it is not what is measured.
    const double firstSubject = Bench::TimeOnce([&] { AttachAndDetach(CLSID_BrowserHelperObject, browser); });
    const double firstBaseline = Bench::TimeOnce([&] { AttachAndDetach(Bench::CLSID_BareBrowserHelper, browser); });
    Bench::PrintFigure("frame-attach", "first-frame/subject", firstSubject * 1e3, "ms");
    Bench::PrintFigure("frame-attach", "first-frame/baseline", firstBaseline * 1e3, "ms");

    const Bench::Comparison comparison =
        Bench::CompareInterleaved([&] { AttachAndDetach(CLSID_BrowserHelperObject, browser); },
                                  [&] { AttachAndDetach(Bench::CLSID_BareBrowserHelper, browser); }, 31, 200);
    Bench::PrintComparison("frame-attach", std::string("attach/") + Bench::ArchitectureName(), comparison, "us", 1e6);

    browser->Release();
    ::CoUninitialize();
    return 0;
}
