#include "Registrar.h"

#include "RegistryScriptWriter.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"

#include <vector>

namespace ComLib {

namespace {

// GetModuleFileNameW cuts long paths off silently, so the buffer grows until the
// path fits.
std::wstring GetModuleFilePath(HMODULE module)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw Util::Win32Exception(L"GetModuleFileName failed", ::GetLastError());
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring LoadScriptResource(HMODULE module, UINT resourceId)
{
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"REGISTRY");
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        throw Util::Win32Exception(L"Failed to load the registry script " + std::to_wstring(resourceId),
                                   ::GetLastError());
    const DWORD size = ::SizeofResource(module, resource);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes + 2), (size - 2) / sizeof(wchar_t));
    return Util::AnsiToWide(reinterpret_cast<const char*>(bytes), size);
}

// A script that cannot be read is invalid data; everything else as at any COM boundary.
HRESULT ResultOfCurrentException()
{
    try {
        throw;
    } catch (const Util::InvalidDataException&) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    } catch (...) {
        return Util::HResultOfCurrentException();
    }
}

}  // namespace

void Registrar::AddReplacement(const std::wstring& name, const std::wstring& value)
{
    m_replacements.push_back({name, value});
}

void Registrar::AddModuleReplacements(const std::wstring& modulePath)
{
    std::wstring quoted;
    for (wchar_t c : modulePath) {
        quoted += c;
        if (c == L'\'')
            quoted += c;
    }
    AddReplacement(L"Module", quoted);
    AddReplacement(L"Module_Raw", modulePath);
}

HRESULT Registrar::RunScript(const std::wstring& script, bool doRegister) const
{
    try {
        const std::vector<RegistryScriptRoot> roots =
            ParseRegistryScript(ApplyScriptReplacements(script, m_replacements));
        if (doRegister)
            RegisterScript(roots);
        else
            UnregisterScript(roots);
        return S_OK;
    } catch (...) {
        return ResultOfCurrentException();
    }
}

HRESULT Registrar::RunScriptResource(HMODULE module, UINT resourceId, bool doRegister)
{
    std::wstring script;
    try {
        AddModuleReplacements(GetModuleFilePath(module));
        script = LoadScriptResource(module, resourceId);
    } catch (...) {
        return ResultOfCurrentException();
    }
    return RunScript(script, doRegister);
}

}  // namespace ComLib
