// A host program for the engine binding, which is kept once per process: it drives one
// add-on object through the steps named on its command line and prints one line per
// step, so a test can run each binding situation in a fresh process, with or without an
// engine beside it. Steps:
//   setsite       SetSite(current site)           -> "setsite <hr>"
//   setsite-null  SetSite(NULL)                   -> "setsite-null <hr>"
//   getsite       GetSite(IID_IUnknown)           -> "getsite <hr> same|other|null"
//   bind          bind InitVantrel without a call -> "bind ok" or "bind <exception> [<hr>] <text>"
//   register P    regsvr32 /s P                   -> "register <exit code>"
//   webbrowser    Wine's or Windows' WebBrowser object becomes the current site
//   release       the object's final Release      -> "release"
//   filter        installs a top-level exception filter that prints
//                 "top-level filter <code>" and ends the process with exit code 0
// Whenever a site is chosen (first the fake browser): "site <IUnknown*> browser <IWebBrowser2*>".
// At the end: "fake references <n>". Texts escape CR and LF as \r and \n.
#include "BrowserHelperObject.h"
#include "EngineBinding.h"

#include "BrowserHelperObject/FakeSite.h"
#include "base/Exceptions.h"
#include "comlib/CreateComObject.h"
#include "engine/EngineComFallback.h"
#include "platform/LazyProcBinding.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/Journal.h"
#include "support/product_state/ReferenceEngine.h"

#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <typeinfo>

namespace {

std::string HResultText(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
    return text;
}

void Print(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void PrintSite(IUnknown* site)
{
    IWebBrowser2* browser = nullptr;
    site->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    Print("site " + TestSupport::HexText(reinterpret_cast<UINT_PTR>(site)) + " browser " +
          TestSupport::HexText(reinterpret_cast<UINT_PTR>(browser)));
    if (browser)
        browser->Release();
}

std::string BindResult()
{
    try {
        BindInitVantrel();
        return "ok";
    } catch (const Util::HRESULTException& e) {
        return "HRESULTException " + HResultText(e.GetHResult()) + " " + TestSupport::EscapeLineBreaks(e.what());
    } catch (const Util::Exception& e) {
        return "Util::Exception " + HResultText(e.GetHResult()) + " " + TestSupport::EscapeLineBreaks(e.what());
    } catch (const std::runtime_error& e) {
        return std::string(typeid(e) == typeid(std::runtime_error) ? "runtime_error " : "other ") +
               TestSupport::EscapeLineBreaks(e.what());
    }
}

std::string GetSiteResult(IObjectWithSite* object, IUnknown* site)
{
    IUnknown* stored = nullptr;
    const HRESULT result = object->GetSite(IID_IUnknown, reinterpret_cast<void**>(&stored));
    const char* which = !stored ? "null" : stored == site ? "same" : "other";
    if (stored)
        stored->Release();
    return HResultText(result) + " " + which;
}

LONG WINAPI PrintingTopLevelFilter(EXCEPTION_POINTERS* pointers)
{
    Print("top-level filter " + TestSupport::HexText(pointers->ExceptionRecord->ExceptionCode));
    ::TerminateProcess(::GetCurrentProcess(), 0);
    return EXCEPTION_CONTINUE_SEARCH;
}

IUnknown* CreateWebBrowser()
{
    IUnknown* webBrowser = nullptr;
    const HRESULT result = ::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                              reinterpret_cast<void**>(&webBrowser));
    if (FAILED(result))
        throw Util::HRESULTException(L"CoCreateInstance(CLSID_WebBrowser) failed", result);
    return webBrowser;
}

int RunSteps(int argc, wchar_t** argv)
{
    FakeSite fakeBrowser;
    IUnknown* site = &fakeBrowser;
    IUnknown* webBrowser = nullptr;
    PrintSite(site);

    IObjectWithSite* object = nullptr;
    ComLib::CreateComObject<BrowserHelperObject>(nullptr, IID_IObjectWithSite, reinterpret_cast<void**>(&object));

    for (int i = 1; i < argc; ++i) {
        const std::wstring step = argv[i];
        if (step == L"setsite") {
            Print("setsite " + HResultText(object->SetSite(site)));
        } else if (step == L"setsite-null") {
            Print("setsite-null " + HResultText(object->SetSite(nullptr)));
        } else if (step == L"getsite") {
            Print("getsite " + GetSiteResult(object, site));
        } else if (step == L"bind") {
            Print("bind " + BindResult());
        } else if (step == L"register" && i + 1 < argc) {
            Print("register " + std::to_string(TestSupport::RunRegsvr32(argv[++i], false)));
        } else if (step == L"webbrowser") {
            webBrowser = CreateWebBrowser();
            site = webBrowser;
            PrintSite(site);
        } else if (step == L"filter") {
            ::SetUnhandledExceptionFilter(&PrintingTopLevelFilter);
        } else if (step == L"release") {
            object->Release();
            object = nullptr;
            Print("release");
        } else {
            Print("unknown step");
            return 2;
        }
    }
    if (object)
        object->Release();
    if (webBrowser)
        webBrowser->Release();
    Print("fake references " + std::to_string(fakeBrowser.RefCount()));
    return 0;
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // As in a browser frame: COM in a single-threaded apartment, the hook installed by
    // the module before any object exists.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Util::SetDelayLoadFailureHook(&Cmn::LoadEngineThroughComOnFailure);
    int exitCode = 1;
    try {
        exitCode = RunSteps(argc, argv);
    } catch (const std::exception& e) {
        Print(std::string("host failed: ") + TestSupport::EscapeLineBreaks(e.what()));
    }
    ::CoUninitialize();
    ::LocalFree(argv);
    return exitCode;
}
