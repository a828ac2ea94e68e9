/*
 * Turns a script resource or string into registry changes in stages: load the text, put in the
 * named replacements, parse the result, then hand the tree to the writer. RunScriptResource adds
 * the module's path to m_replacements before it calls RunScript, because the replacing happens
 * inside RunScript. A caller's own replacements must therefore be added before either call, and
 * they stay in the object for later runs.
 */
#include "Registrar.h"

#include "ComBoundary.h"
#include "RegistryScriptWriter.h"

#include "base/Checks.h"
#include "base/ModuleLoaderPath.h"
#include "base/TextConversion.h"

#include <vector>

namespace ComLib {

namespace {

std::wstring LoadScriptResource(HMODULE module, UINT resourceId)
{
    const auto message = [&] { return L"Failed to load the registry script " + std::to_wstring(resourceId); };
    HRSRC resource =
        Util::ThrowLastErrorIfNull(::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"REGISTRY"), message);
    // A loaded resource is always locked: the call only returns the address of its data.
    const void* data = ::LockResource(Util::ThrowLastErrorIfNull(::LoadResource(module, resource), message));
    // Resource data need not end in a null, so both branches below build the string from this byte
    // count. For UTF-16 the two mark bytes come off first: a size of 10 gives (10 - 2) / 2 = 4
    // characters.
    const DWORD size = ::SizeofResource(module, resource);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes + 2), (size - 2) / sizeof(wchar_t));
    return Util::AnsiToWide(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

void Registrar::AddReplacement(const std::wstring& name, const std::wstring& value)
{
    m_replacements.push_back({name, value});
}

void Registrar::AddModuleReplacements(const std::wstring& modulePath)
{
    // C:\It's\a.dll becomes C:\It''s\a.dll, which the tokenizer reads back as a single quote.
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
    return CallAtComBoundary([&] {
        const std::vector<RegistryScriptRoot> roots =
            ParseRegistryScript(ApplyScriptReplacements(script, m_replacements));
        if (doRegister)
            RegisterScript(roots);
        else
            UnregisterScript(roots);
        return S_OK;
    });
}

HRESULT Registrar::RunScriptResource(HMODULE module, UINT resourceId, bool doRegister)
{
    return CallAtComBoundary([&] {
        AddModuleReplacements(Util::GetModuleLoaderPath(module));
        return RunScript(LoadScriptResource(module, resourceId), doRegister);
    });
}

}  // namespace ComLib
