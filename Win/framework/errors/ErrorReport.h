// The reports of the guarded calls: one reporter per kind of failure, the common
// presentation step, and the context text that goes with every report.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

class CException;
class CWnd;

namespace Util {

class Exception;

using ContextDescriber = std::function<std::wstring()>;

// Normalises line breaks to "\r\n", falls back to the main window when `window` is gone
// or hidden, and returns what PresentException answered (1: continue).
int ReportError(CWnd* window, const std::wstring& text, const std::wstring& kind, const std::wstring& dumpPath);

// Each shows its kind's message (with "\n" and the context when there is one) and ends
// the process with exit code 0 unless the user continues.
void ReportException(const Exception& e, CWnd* window, const std::wstring& context, const std::wstring& dumpPath);
void ReportStdException(const std::exception& e, CWnd* window, const std::wstring& context,
                        const std::wstring& dumpPath);
void ReportCException(CException* e, CWnd* window, const std::wstring& context, const std::wstring& dumpPath);
// `text` is narrow, in the ANSI code page.
void ReportWin32Error(const std::string& text, CWnd* window, const std::wstring& context,
                      const std::wstring& dumpPath);

// ["\n(" dump message ")\n"] "\n" context-or-description "\nVersion: a.b.c.d"; the version
// line is left out when the module's version cannot be read.
std::wstring BuildErrorContext(const std::wstring& contextText, const ContextDescriber& describer,
                               const std::wstring& dumpMessage);

// "Message:  (0x<message>)\nWPARAM: 0x<wParam>\nLPARAM: 0x<lParam as 64 bits>".
std::wstring DescribeWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

// The window a report is shown over: `window`, else the application's main window, else
// the desktop.
CWnd* ReportWindow(CWnd* window);

}  // namespace Util
