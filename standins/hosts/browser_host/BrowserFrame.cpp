#include "BrowserFrame.h"

#include "HostOutput.h"

#include <objbase.h>

namespace BrowserHost {

BrowserFrame::BrowserFrame(std::string name, const std::vector<RegisteredHelper>& helpers, HelperModules& modules)
    : m_name(std::move(name))
{
    const HRESULT result = ::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                              reinterpret_cast<void**>(&m_browser));
    if (FAILED(result)) {
        Print("not opened: no WebBrowser object, " + HResultText(result));
        return;
    }
    Print("open on thread " + std::to_string(::GetCurrentThreadId()) + " browser=" + PointerText(m_browser));
    for (const RegisteredHelper& helper : helpers)
        Attach(helper, modules);
}

BrowserFrame::~BrowserFrame()
{
    if (!m_browser)
        return;
    // Helpers go in the reverse order of their arrival.
    for (auto attached = m_attached.rbegin(); attached != m_attached.rend(); ++attached) {
        const HRESULT result = attached->object->SetSite(nullptr);
        attached->object->Release();
        Print("helper " + attached->helper->name + " SetSite(NULL) " + HResultText(result) + ", released");
    }
    m_browser->Release();
    Print("closed");
}

void BrowserFrame::Print(const std::string& step) const
{
    PrintLine("frame " + m_name + " " + step);
}

void BrowserFrame::Attach(const RegisteredHelper& helper, HelperModules& modules)
{
    IObjectWithSite* object = nullptr;
    HRESULT result = ::CoCreateInstance(helper.classId, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                        reinterpret_cast<void**>(&object));
    if (FAILED(result)) {
        Print("helper " + helper.name + " not created " + HResultText(result));
        return;
    }
    modules.Keep(helper, object);
    result = object->SetSite(m_browser);
    Print("helper " + helper.name + " SetSite(browser) " + HResultText(result));
    m_attached.push_back({&helper, object});
}

}  // namespace BrowserHost
