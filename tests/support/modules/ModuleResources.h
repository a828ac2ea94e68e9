// A built module's resources as the system reads them from its file: the module is
// mapped as an image resource, never run, and its manifest is handed to the activation
// context API as the loader would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

// What the loader makes of a manifest.
struct ManifestContext {
    // The encoded identities of the context's assemblies, the root assembly first.
    std::vector<std::wstring> assemblies;
    // The ids of the operating systems the manifest declares it supports.
    std::vector<GUID> supportedSystems;
    ACTCTX_REQUESTED_RUN_LEVEL runLevel;
};

class ModuleResources {
public:
    // Throws std::runtime_error with the error code when the file cannot be mapped.
    explicit ModuleResources(std::wstring modulePath);
    ~ModuleResources();
    ModuleResources(const ModuleResources&) = delete;
    ModuleResources& operator=(const ModuleResources&) = delete;

    HMODULE Handle() const { return m_module; }

    // The raw bytes of the resource; empty when the module has none of that type and name.
    std::string Resource(LPCWSTR type, LPCWSTR name) const;

    // A string of the version resource's US English, Unicode table ("040904b0"); empty
    // when the table or the string is missing.
    std::wstring VersionString(const wchar_t* name) const;

    // The fixed file version as "major.minor.build.revision".
    std::wstring FileVersion() const;

    // The activation context that the manifest resource `manifestId` makes. Throws
    // std::runtime_error with the error code when no context can be made or queried.
    ManifestContext ReadManifestContext(WORD manifestId) const;

private:
    std::wstring m_path;
    HMODULE m_module;
};

}  // namespace TestSupport
