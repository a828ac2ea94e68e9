#include "ModuleResources.h"

#include "platform/FileVersion.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace TestSupport {

namespace {

std::runtime_error ErrorWithCode(const std::string& what)
{
    return std::runtime_error(what + ", error " + std::to_string(::GetLastError()));
}

// What QueryActCtxW tells of `infoClass`, in a buffer as large as it asks for.
std::vector<BYTE> QueryActivationContext(HANDLE context, DWORD* index, ULONG infoClass)
{
    SIZE_T needed = 0;
    ::QueryActCtxW(0, context, index, infoClass, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !::QueryActCtxW(0, context, index, infoClass, buffer.data(), buffer.size(), nullptr))
        throw ErrorWithCode("QueryActCtxW failed");
    return buffer;
}

// The two layouts of the compatibility list: Windows 10 added a 64-bit maximum tested
// version to each element, which also aligns the list after the count to 8 bytes.
struct CompatibilityElementBefore10 {
    GUID id;
    DWORD type;
};
struct CompatibilityElementFrom10 {
    GUID id;
    DWORD type;
    ULONGLONG maxVersionTested;
};
constexpr std::size_t kListOffsetBefore10 = sizeof(DWORD);
constexpr std::size_t kListOffsetFrom10 = sizeof(ULONGLONG);

template <typename Element>
std::vector<GUID> SupportedSystemsOfLayout(const std::vector<BYTE>& info, std::size_t listOffset, DWORD count)
{
    std::vector<GUID> systems;
    for (DWORD i = 0; i < count; ++i) {
        Element element;
        std::memcpy(&element, info.data() + listOffset + i * sizeof(Element), sizeof element);
        if (element.type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
            systems.push_back(element.id);
    }
    return systems;
}

// The supported-system ids of a CompatibilityInformationInActivationContext answer, whose
// size tells which layout the system wrote.
std::vector<GUID> SupportedSystems(const std::vector<BYTE>& info)
{
    DWORD count = 0;
    std::memcpy(&count, info.data(), sizeof count);
    if (info.size() == kListOffsetFrom10 + count * sizeof(CompatibilityElementFrom10))
        return SupportedSystemsOfLayout<CompatibilityElementFrom10>(info, kListOffsetFrom10, count);
    if (info.size() == kListOffsetBefore10 + count * sizeof(CompatibilityElementBefore10))
        return SupportedSystemsOfLayout<CompatibilityElementBefore10>(info, kListOffsetBefore10, count);
    throw std::runtime_error("the compatibility list has an unknown layout: " + std::to_string(info.size()) +
                             " bytes for " + std::to_string(count) + " elements");
}

// Released on every way out of the query.
class ActivationContext {
public:
    explicit ActivationContext(HANDLE context) : m_context(context) {}
    ~ActivationContext() { ::ReleaseActCtx(m_context); }
    ActivationContext(const ActivationContext&) = delete;
    ActivationContext& operator=(const ActivationContext&) = delete;

    HANDLE Get() const { return m_context; }

private:
    HANDLE m_context;
};

}  // namespace

ModuleResources::ModuleResources(std::wstring modulePath)
    : m_path(std::move(modulePath)),
      m_module(::LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
{
    if (!m_module)
        throw ErrorWithCode("cannot map the module's resources");
}

ModuleResources::~ModuleResources()
{
    ::FreeLibrary(m_module);
}

std::string ModuleResources::Resource(LPCWSTR type, LPCWSTR name) const
{
    const HRSRC info = ::FindResourceW(m_module, name, type);
    if (!info)
        return {};
    const auto* data = static_cast<const char*>(::LockResource(::LoadResource(m_module, info)));
    return std::string(data, ::SizeofResource(m_module, info));
}

std::wstring ModuleResources::VersionString(const wchar_t* name) const
{
    const std::vector<BYTE> block = Util::GetFileVersionBlock(m_path);
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    wchar_t* text = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) || !text)
        return {};
    return text;
}

std::wstring ModuleResources::FileVersion() const
{
    const VS_FIXEDFILEINFO fixed = Util::GetFixedFileInfo(Util::GetFileVersionBlock(m_path));
    return std::to_wstring(HIWORD(fixed.dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(fixed.dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(fixed.dwFileVersionLS)) + L"." +
           std::to_wstring(LOWORD(fixed.dwFileVersionLS));
}

ManifestContext ModuleResources::ReadManifestContext(WORD manifestId) const
{
    ACTCTXW request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = m_path.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(manifestId);
    const HANDLE handle = ::CreateActCtxW(&request);
    if (handle == INVALID_HANDLE_VALUE)
        throw ErrorWithCode("CreateActCtxW failed");
    const ActivationContext context(handle);
    ManifestContext result;

    const std::vector<BYTE> contextInfo =
        QueryActivationContext(context.Get(), nullptr, ActivationContextDetailedInformation);
    const auto* details = reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(contextInfo.data());
    // Assemblies are numbered from 1, the root assembly first.
    for (DWORD index = 1; index <= details->ulAssemblyCount; ++index) {
        const std::vector<BYTE> assemblyInfo =
            QueryActivationContext(context.Get(), &index, AssemblyDetailedInformationInActivationContext);
        const auto* assembly =
            reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(assemblyInfo.data());
        result.assemblies.emplace_back(assembly->lpAssemblyEncodedAssemblyIdentity,
                                       assembly->ulEncodedAssemblyIdentityLength / sizeof(wchar_t));
    }

    result.supportedSystems =
        SupportedSystems(QueryActivationContext(context.Get(), nullptr, CompatibilityInformationInActivationContext));

    const std::vector<BYTE> runLevelInfo =
        QueryActivationContext(context.Get(), nullptr, RunlevelInformationInActivationContext);
    result.runLevel =
        reinterpret_cast<const ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(runLevelInfo.data())->RunLevel;
    return result;
}

}  // namespace TestSupport
