// Registers ENGINE_CLSID as an apartment-threaded in-process server naming this file,
// under HKEY_CLASSES_ROOT (machine-wide; a 32-bit engine lands in the 32-bit view).
#include "Journal.h"

#include "engine/MonitoringEngine.h"

#include <windows.h>
#include <objbase.h>

#include <string>

namespace {

std::wstring EngineClassKey()
{
    // A GUID in braces takes 38 characters plus the terminator, 39 in all, so 40 is enough.
    wchar_t clsid[40] = {};
    ::StringFromGUID2(Cmn::ENGINE_CLSID, clsid, 40);
    return std::wstring(L"CLSID\\") + clsid;
}

HMODULE ThisModule()
{
    // Looks the module up by an address inside it, so the result is this DLL and not the host
    // program; the reference count stays as it was, so callers must not free the handle.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

LSTATUS SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The registry counts bytes including the terminator: "Apartment" is (9 + 1) * 2 = 20.
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LSTATUS WriteRegistration()
{
    wchar_t path[MAX_PATH] = {};
    if (::GetModuleFileNameW(ThisModule(), path, MAX_PATH) == 0)
        return static_cast<LSTATUS>(::GetLastError());

    HKEY classKey = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, EngineClassKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                       &classKey, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = SetStringValue(classKey, nullptr, L"Vantrel monitoring engine");
    HKEY serverKey = nullptr;
    // Each step runs only if the one before succeeded, so the first failure is the status
    // returned.
    if (status == ERROR_SUCCESS)
        status =
            ::RegCreateKeyExW(classKey, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverKey, nullptr);
    // serverKey is open only on this path, while classKey is closed on either.
    if (status == ERROR_SUCCESS) {
        status = SetStringValue(serverKey, nullptr, path);
        if (status == ERROR_SUCCESS)
            status = SetStringValue(serverKey, L"ThreadingModel", L"Apartment");
        ::RegCloseKey(serverKey);
    }
    ::RegCloseKey(classKey);
    return status;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer()
{
    // Success stays S_OK; a Win32 error is wrapped, so 5 (access denied) becomes 0x80070005.
    const HRESULT result = HRESULT_FROM_WIN32(WriteRegistration());
    ReferenceEngine::WriteJournalLine(EngineJournalFormat::RegistrationLine(true, static_cast<ULONG>(result)));
    return result;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    // Deletes the class key together with its InprocServer32 subkey.
    LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, EngineClassKey().c_str());
    // An absent key counts as success, so unregistering twice does not fail.
    if (status == ERROR_FILE_NOT_FOUND)
        status = ERROR_SUCCESS;
    const HRESULT result = HRESULT_FROM_WIN32(status);
    ReferenceEngine::WriteJournalLine(EngineJournalFormat::RegistrationLine(false, static_cast<ULONG>(result)));
    return result;
}
