#include "Checks.h"

#include "Exceptions.h"

namespace Util {

void ThrowLastErrorIfFalse(BOOL result, const std::wstring& message)
{
    if (!result)
        throw Win32Exception(message, ::GetLastError());
}

void ThrowLastErrorIfFalse(BOOL result, const std::string& message)
{
    if (!result)
        throw Win32Exception(message, ::GetLastError());
}

void ThrowStatusIfError(LSTATUS status, const std::wstring& message)
{
    if (status != ERROR_SUCCESS)
        throw Win32Exception(message, static_cast<DWORD>(status));
}

void ThrowHResultIfFailed(HRESULT result, const std::wstring& message)
{
    if (FAILED(result))
        throw HRESULTException(message, result);
}

}  // namespace Util
