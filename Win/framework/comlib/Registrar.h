// Runs a registry script (RegistryScript.h) to register or unregister a module's
// COM classes, with named replacements. The script usually comes from a resource of
// type "REGISTRY" of the module; the replacements "Module" and "Module_Raw" for the
// module's file are added then.
#pragma once

#include "RegistryScript.h"

#include <windows.h>

#include <string>

namespace ComLib {

class Registrar {
public:
    void AddReplacement(const std::wstring& name, const std::wstring& value);
    // "Module": the path with every single quote doubled, to stand inside '...' in the
    // script; "Module_Raw": the path as it is.
    void AddModuleReplacements(const std::wstring& modulePath);

    // Registers (true) or unregisters the script. The whole script is read before
    // anything is written, so a script with an error writes nothing. No exception
    // leaves: a syntax or replacement error gives HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
    // a registry failure the HRESULT of its Win32 error.
    HRESULT RunScript(const std::wstring& script, bool doRegister) const;
    // The same with the script of resource `resourceId`, type "REGISTRY", of `module`
    // (ANSI text, or UTF-16 text starting with a byte-order mark), after adding the
    // module replacements for `module`'s file: the loader's whole path of it
    // (Util::GetModuleLoaderPath).
    HRESULT RunScriptResource(HMODULE module, UINT resourceId, bool doRegister);

private:
    ScriptReplacements m_replacements;
};

}  // namespace ComLib
