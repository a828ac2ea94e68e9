#include "Exceptions.h"

#include "ErrorText.h"
#include "TextConversion.h"

#include <typeinfo>

namespace Util {

namespace {

HRESULT HResultFromWin32Error(DWORD error)
{
    // Unlike HRESULT_FROM_WIN32, the error is not cut to 16 bits first.
    return error == 0 ? E_FAIL : static_cast<HRESULT>(0x80070000u | error);
}

}  // namespace

Exception::Exception(const std::wstring& message, HRESULT code)
    : std::runtime_error(WideToUtf8(message)), m_code(code)
{
    ::OutputDebugStringW(message.c_str());
}

Win32Exception::Win32Exception(const std::wstring& message, DWORD error)
    : Exception(FormatErrorText(message, error), HResultFromWin32Error(error))
{
}

Win32Exception::Win32Exception(const std::string& message, DWORD error) : Win32Exception(AnsiToWide(message), error)
{
}

HRESULTException::HRESULTException(const std::wstring& message, HRESULT code)
    : Exception(FormatErrorText(message, static_cast<DWORD>(code)), code)
{
}

std::wstring WhatText(const std::exception& e, const wchar_t* whenNull)
{
    const char* text = e.what();
    return text ? Utf8ToWide(text, std::char_traits<char>::length(text)) : std::wstring(whenNull);
}

std::wstring GetExceptionText(const std::exception& e)
{
    if (typeid(e) == typeid(std::exception))
        return L"Unknown exception";
    return WhatText(e);
}

HRESULT HResultOfCurrentException()
{
    try {
        throw;
    } catch (const Exception& e) {
        return e.GetHResult();
    } catch (const InvalidDataException&) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace Util
