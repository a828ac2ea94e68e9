// Calls into code built by another compiler, such as the product's engine. Its C++
// exceptions arrive as the structured exception 0xE06D7363, which GCC's catch (...) never
// sees: on x86_64 GCC's handler passes over exceptions it did not throw, and on i686 its
// unwinder does not look at structured exceptions at all. Left alone, one ends the process.
#pragma once

#include "SehFrame.h"

#include "base/Exceptions.h"

#include <windows.h>

#include <string>

namespace Util {

// What another compiler's C++ throw raises ("msc" in its low three bytes).
constexpr DWORD kForeignCxxExceptionCode = 0xE06D7363;

// Takes only foreign C++ exceptions. Hardware faults go on to outer handlers and in the end
// to the top-level filter, as they would from a caller built with the platform's compiler;
// GCC's own codes must pass anyway (SehFrame.h).
inline LONG TakeForeignCxxException(EXCEPTION_POINTERS* pointers)
{
    return pointers->ExceptionRecord->ExceptionCode == kForeignCxxExceptionCode ? EXCEPTION_EXECUTE_HANDLER
                                                                                : EXCEPTION_CONTINUE_SEARCH;
}

// Runs body(). A foreign C++ exception that leaves it is turned, once the body's frames are
// unwound, into Util::Exception "<calledCode> threw a C++ exception of another compiler"
// with E_FAIL. Every other structured exception passes untouched; GCC's own exceptions
// leave as usual.
template <typename Body>
void CallForeignCode(const wchar_t* calledCode, Body&& body)
{
    auto filter = [](EXCEPTION_POINTERS* pointers) { return TakeForeignCxxException(pointers); };
    if (RunInSehFrame(body, filter, nullptr))
        throw Exception(std::wstring(calledCode) + L" threw a C++ exception of another compiler", E_FAIL);
}

}  // namespace Util
