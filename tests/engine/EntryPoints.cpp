// The engine's process notifications and its two entry points. The engine monitors
// nothing: it writes each call to the journal and plays its part with the cookie.
#include "Journal.h"

#include "engine/MonitoringEngine.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

std::string ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(module, path, MAX_PATH);
    char narrow[MAX_PATH * 3] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        ReferenceEngine::WriteJournalLine("load " + ModulePath(module));
    else if (reason == DLL_PROCESS_DETACH)
        ReferenceEngine::WriteJournalLine("unload");
    return TRUE;
}

#ifndef REFERENCE_ENGINE_WITHOUT_ENTRY_POINTS

namespace {

// The value stored on attach: VANTREL_ENGINE_COOKIE when set (0 leaves the cookie at 0),
// otherwise 1, 2, 3... counting the attaches of this process. A cookie already set is kept.
LONG NextCookie()
{
    static volatile LONG s_attachCount = 0;
    const LONG count = ::InterlockedIncrement(&s_attachCount);
    char text[16];
    const DWORD length = ::GetEnvironmentVariableA("VANTREL_ENGINE_COOKIE", text, sizeof text);
    if (length > 0 && length < sizeof text)
        return std::strtol(text, nullptr, 10);
    return count;
}

}  // namespace

// "InitVantrel attach browser=0x... cookie=<before>-><after>"; throws after writing the
// line when VANTREL_ENGINE_THROW is set.
extern "C" __declspec(dllexport) void InitVantrel(IWebBrowser2** browser, bool attach, LONG* cookie)
{
    const LONG before = *cookie;
    if (attach && before == 0)
        *cookie = NextCookie();
    ReferenceEngine::WriteJournalLine(std::string("InitVantrel ") + (attach ? "attach" : "detach") +
                                      " browser=" + ReferenceEngine::HexText(reinterpret_cast<UINT_PTR>(*browser)) +
                                      " cookie=" + std::to_string(before) + "->" + std::to_string(*cookie));
    // An engine failure as the caller sees it.
    if (::GetEnvironmentVariableW(L"VANTREL_ENGINE_THROW", nullptr, 0) != 0)
        throw std::runtime_error("reference engine failure");
}

// The per-user registration: the reference engine only records it.
extern "C" __declspec(dllexport) void InitVantrel2()
{
    ReferenceEngine::WriteJournalLine("InitVantrel2");
}

// The declarations the callers bind to must match what is exported here.
static_assert(std::is_same_v<decltype(&InitVantrel), Cmn::InitVantrelProc>);
static_assert(std::is_same_v<decltype(&InitVantrel2), Cmn::InitVantrel2Proc>);

#endif
