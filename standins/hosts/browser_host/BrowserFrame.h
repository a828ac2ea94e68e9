// One browser frame as the browser runs it: a WebBrowser object, and in it every
// registered helper, created in-process on the frame's thread and given the browser with
// SetSite. Closing the frame takes the site back with SetSite(NULL) and releases the
// helpers, then the browser. Every step is printed, prefixed with the frame's name.
#pragma once

#include "HelperModules.h"
#include "RegisteredHelpers.h"

#include <windows.h>
#include <exdisp.h>
#include <ocidl.h>

#include <string>
#include <vector>

namespace BrowserHost {

class BrowserFrame {
public:
    // Opens the frame; call on a thread in a single-threaded apartment.
    BrowserFrame(std::string name, const std::vector<RegisteredHelper>& helpers, HelperModules& modules);
    // Closes the frame, on the thread that opened it.
    ~BrowserFrame();
    BrowserFrame(const BrowserFrame&) = delete;
    BrowserFrame& operator=(const BrowserFrame&) = delete;

private:
    struct AttachedHelper {
        const RegisteredHelper* helper;
        IObjectWithSite* object;
    };

    void Print(const std::string& step) const;
    void Attach(const RegisteredHelper& helper, HelperModules& modules);

    std::string m_name;
    IWebBrowser2* m_browser = nullptr;
    std::vector<AttachedHelper> m_attached;
};

}  // namespace BrowserHost
