// The engine's process notifications and its two entry points. The engine monitors
// nothing: it writes each call to the journal and plays its part with the cookie.
#include "Journal.h"

#include "engine/MonitoringEngine.h"
#include "support/processes/ForeignCxxException.h"

#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(module, path, MAX_PATH);
        ReferenceEngine::WriteJournalLine(EngineJournalFormat::LoadLine(std::wstring(path)));
    } else if (reason == DLL_PROCESS_DETACH) {
        ReferenceEngine::WriteJournalLine(EngineJournalFormat::UnloadLine());
    }
    return TRUE;
}

#ifndef REFERENCE_ENGINE_WITHOUT_ENTRY_POINTS

namespace {

volatile int* volatile s_nullPointer = nullptr;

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

// Fails as VANTREL_ENGINE_THROW says: "foreign" raises a C++ exception as the product's
// engine, built by another compiler, would; "fault" writes through a null pointer; any
// other value throws a C++ exception of our own compiler. Unset: nothing.
void FailIfAsked()
{
    wchar_t how[16] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"VANTREL_ENGINE_THROW", how, ARRAYSIZE(how));
    if (length == 0)
        return;
    if (std::wstring(how) == L"foreign")
        TestSupport::RaiseForeignCxxException();
    if (std::wstring(how) == L"fault")
        *s_nullPointer = 1;
    throw std::runtime_error("reference engine failure");
}

}  // namespace

// Journals the call with the cookie before and after, then fails when
// VANTREL_ENGINE_THROW asks for it.
extern "C" __declspec(dllexport) void InitVantrel(IWebBrowser2** browser, bool attach, LONG* cookie)
{
    const LONG before = *cookie;
    if (attach && before == 0)
        *cookie = NextCookie();
    ReferenceEngine::WriteJournalLine(
        EngineJournalFormat::InitVantrelLine({attach, reinterpret_cast<UINT_PTR>(*browser), before, *cookie}));
    FailIfAsked();
}

namespace {

// The calling thread's COM apartment, as the journal names it.
std::string ApartmentName()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(::CoGetApartmentType(&type, &qualifier)))
        return "none";
    switch (type) {
    case APTTYPE_STA: return "sta";
    case APTTYPE_MAINSTA: return "mainsta";
    case APTTYPE_MTA: return "mta";
    case APTTYPE_NA: return "neutral";
    default: break;
    }
    return "other";
}

}  // namespace

// The per-user registration: the reference engine only records it, with the apartment
// it was called in.
extern "C" __declspec(dllexport) void InitVantrel2()
{
    ReferenceEngine::WriteJournalLine(EngineJournalFormat::InitVantrel2Line(ApartmentName()));
}

// The declarations the callers bind to must match what is exported here.
static_assert(std::is_same_v<decltype(&InitVantrel), Cmn::InitVantrelProc>);
static_assert(std::is_same_v<decltype(&InitVantrel2), Cmn::InitVantrel2Proc>);

#endif
