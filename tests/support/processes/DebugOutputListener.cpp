#include "DebugOutputListener.h"

#include "base/Lock.h"
#include "base/TextConversion.h"

#include <windows.h>

namespace TestSupport {

namespace {

constexpr DWORD kPrintExceptionAnsi = 0x40010006;  // DBG_PRINTEXCEPTION_C
constexpr DWORD kPrintExceptionWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C

Util::Lock g_lock;
std::vector<std::wstring> g_texts;

// Parameters: [0] length including the terminator, [1] the text.
LONG CALLBACK OnException(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    if (record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const auto length = static_cast<std::size_t>(record.ExceptionInformation[0]);
    const auto address = record.ExceptionInformation[1];
    std::wstring text;
    if (record.ExceptionCode == kPrintExceptionWide)
        text.assign(reinterpret_cast<const wchar_t*>(address), length ? length - 1 : 0);
    else if (record.ExceptionCode == kPrintExceptionAnsi)
        text = Util::AnsiToWide(reinterpret_cast<const char*>(address), length ? length - 1 : 0);
    else
        return EXCEPTION_CONTINUE_SEARCH;

    const Util::AutoLock hold(g_lock);
    g_texts.push_back(text);
    // As a debugger would: the text is consumed and the program goes on.
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

DebugOutputListener::DebugOutputListener()
{
    {
        const Util::AutoLock hold(g_lock);
        g_texts.clear();
    }
    m_handler = ::AddVectoredExceptionHandler(1, OnException);
}

DebugOutputListener::~DebugOutputListener()
{
    ::RemoveVectoredExceptionHandler(m_handler);
}

std::vector<std::wstring> DebugOutputListener::Texts() const
{
    const Util::AutoLock hold(g_lock);
    return g_texts;
}

}  // namespace TestSupport
