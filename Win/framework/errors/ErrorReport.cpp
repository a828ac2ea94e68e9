/*
 * Turns exceptions of several kinds into one text and shows it to the user. The four
 * Report...Exception and ReportWin32Error entry points extract the message and pass it to Report,
 * which appends the context and calls ReportError to choose a window and present the text. The
 * answer decides what follows: on 1 the call returns and the program goes on, otherwise the
 * process ends there. BuildErrorContext and DescribeWindowMessage prepare the context text
 * beforehand.
 */
#include "ErrorReport.h"

#include "ExceptionPresenter.h"

#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "classlib/CException.h"
#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"
#include "classlib/ThisModule.h"
#include "platform/FileVersion.h"

#include <cwchar>

namespace Util {

namespace {

CWnd* MainWindow()
{
    const CWinApp* app = CWinApp::GetCurrent();
    return app ? app->GetMainWnd() : nullptr;
}

std::wstring WithCrLf(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    // Adds a carriage return just where one is missing, so a\nb\r\nc becomes a\r\nb\r\nc and
    // existing pairs are not doubled.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            result += L'\r';
        result += text[i];
    }
    return result;
}

void Report(const std::wstring& message, const wchar_t* kind, CWnd* window, const std::wstring& context,
            const std::wstring& dumpPath)
{
    const std::wstring text = context.empty() ? message : message + L"\n" + context;
    // TerminateProcess ends the process without unwinding, so no destructor or exit handler runs
    // after a refusal to continue.
    if (ReportError(window, text, kind, dumpPath) != 1)
        ::TerminateProcess(::GetCurrentProcess(), 0);
}

std::wstring ModuleVersion()
{
    const VS_FIXEDFILEINFO info = GetFixedFileInfo(GetFileVersionBlock(GetThisModuleInstance()));
    wchar_t text[64];
    // Each 32-bit half holds two numbers, high word first: 0x00020001 and 0x00030004 give 2.1.3.4.
    std::swprintf(text, sizeof text / sizeof text[0], L"%u.%u.%u.%u", HIWORD(info.dwFileVersionMS),
                  LOWORD(info.dwFileVersionMS), HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
    return text;
}

}  // namespace

CWnd* ReportWindow(CWnd* window)
{
    if (window)
        return window;
    if (CWnd* main = MainWindow())
        return main;
    return CWnd::FromHandle(::GetDesktopWindow());
}

int ReportError(CWnd* window, const std::wstring& text, const std::wstring& kind, const std::wstring& dumpPath)
{
    if (window) {
        const HWND handle = window->GetSafeHwnd();
        // A destroyed or hidden window is replaced by the main window, which may be null. A null
        // window passed in stays null.
        if (!::IsWindow(handle) || !(::GetWindowLongPtrW(handle, GWL_STYLE) & WS_VISIBLE))
            window = MainWindow();
    }
    return PresentException(kind, WithCrLf(text), window, dumpPath);
}

void ReportException(const Exception& e, CWnd* window, const std::wstring& context, const std::wstring& dumpPath)
{
    Report(GetExceptionText(e), L"Exception", window, context, dumpPath);
}

void ReportStdException(const std::exception& e, CWnd* window, const std::wstring& context,
                        const std::wstring& dumpPath)
{
    Report(WhatText(e), L"std::exception", window, context, dumpPath);
}

void ReportCException(CException* e, CWnd* window, const std::wstring& context, const std::wstring& dumpPath)
{
    // Zeroed so that the text is empty, not garbage, if no message is written.
    wchar_t message[4096] = {};
    e->GetErrorMessage(message, 4096);
    Report(message, L"CException", window, context, dumpPath);
}

void ReportWin32Error(const std::string& text, CWnd* window, const std::wstring& context,
                      const std::wstring& dumpPath)
{
    Report(AnsiToWide(text), L"WIN32", window, context, dumpPath);
}

std::wstring BuildErrorContext(const std::wstring& contextText, const ContextDescriber& describer,
                               const std::wstring& dumpMessage)
{
    std::wstring context;
    if (!dumpMessage.empty())
        context += L"\n(" + dumpMessage + L")\n";
    context += L"\n";
    // The describer runs only when there is no ready text, so its work is skipped otherwise.
    if (!contextText.empty())
        context += contextText;
    else if (describer)
        context += describer();
    try {
        const std::wstring version = ModuleVersion();
        context += L"\nVersion: " + version;
    } catch (const std::exception&) {
        // A module without a readable version: the report goes without the line.
    }
    return context;
}

std::wstring DescribeWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    wchar_t text[128];
    // lParam is signed and is widened with its sign: in a 32-bit process -1 prints as sixteen f
    // digits, while wParam is filled with zeros.
    std::swprintf(text, sizeof text / sizeof text[0], L"Message:  (0x%x)\nWPARAM: 0x%llx\nLPARAM: 0x%llx", message,
                  static_cast<unsigned long long>(wParam),
                  static_cast<unsigned long long>(static_cast<long long>(lParam)));
    return text;
}

}  // namespace Util
