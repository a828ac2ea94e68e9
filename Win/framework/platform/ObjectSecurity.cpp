#include "ObjectSecurity.h"

#include "base/Checks.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"

#include <stdexcept>

namespace Util {

static_assert(kReadExecuteRights == (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE), "read and execute");

namespace {

constexpr ACCESS_MASK kAllRights = 0xFFFFFFFF;
constexpr DWORD kCapabilityLookupError = 8519;

// The rights of one trustee. Some systems cannot answer for the application-package
// trustees at all (no such name, no access); the grant must then not touch the file, so
// such an answer counts as all rights.
ACCESS_MASK RightsOf(const EffectiveRightsQuery& query, PACL dacl, TRUSTEE_W& trustee)
{
    ACCESS_MASK rights = 0;
    const DWORD error = query(dacl, trustee, rights);
    if (error == ERROR_SUCCESS)
        return rights;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_NONE_MAPPED || error == kCapabilityLookupError)
        return kAllRights;
    throw Win32Exception(std::string("Failed to get effective rights"), error);
}

}  // namespace

DWORD QueryEffectiveRightsFromAcl(PACL dacl, TRUSTEE_W& trustee, ACCESS_MASK& rights)
{
    return ::GetEffectiveRightsFromAclW(dacl, &trustee, &rights);
}

AutoLocalMemory BuildDaclWithReadExecute(PACL dacl, PSID sid)
{
    EXPLICIT_ACCESS_W entry = {};
    entry.grfAccessPermissions = kReadExecuteRights;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    ::BuildTrusteeWithSidW(&entry.Trustee, sid);
    PACL newDacl = nullptr;
    const DWORD error = ::SetEntriesInAclW(1, &entry, dacl, &newDacl);
    if (error != ERROR_SUCCESS)
        throw Win32Exception(std::string("Failed to set acl #1"), error);
    return AutoLocalMemory(newDacl);
}

namespace {

// The file's self-relative descriptor, DACL only.
std::vector<BYTE> ReadFileDacl(const std::wstring& filePath)
{
    DWORD size = 0;
    const BOOL sized = ::GetFileSecurityW(filePath.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    // Without a buffer the call can only fail; a success reports error 0.
    const DWORD sizeError = sized ? ERROR_SUCCESS : ::GetLastError();
    if (sizeError != ERROR_INSUFFICIENT_BUFFER || size == 0)
        throw Win32Exception("Failed to get object security for file " + WideToAnsi(filePath), sizeError);

    std::vector<BYTE> descriptor(size);
    ThrowLastErrorIfFalse(
        ::GetFileSecurityW(filePath.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size),
        [&] { return "Failed to get object security #2 for file " + WideToAnsi(filePath) + " #2"; });
    return descriptor;
}

}  // namespace

ObjectSecurity::ObjectSecurity(std::wstring filePath) : ObjectSecurity(filePath, ReadFileDacl(filePath)) {}

ObjectSecurity::ObjectSecurity(std::wstring filePath, std::vector<BYTE> descriptor)
    : m_filePath(std::move(filePath)), m_descriptorBuffer(std::move(descriptor))
{
    m_descriptor = m_descriptorBuffer.data();
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ThrowLastErrorIfFalse(::GetSecurityDescriptorDacl(m_descriptor, &present, &m_dacl, &defaulted),
                          "Failed to get DACL");
    // The DACL pointer means nothing when the descriptor has none.
    if (!present)
        m_dacl = nullptr;
}

ACCESS_MASK ObjectSecurity::GetAppContainerRights(const EffectiveRightsQuery& query) const
{
    // No DACL lets everyone do everything. Asked about it, a rights query may answer
    // otherwise, and a grant would then write a DACL holding only its own entry, which
    // locks every user out of the file.
    if (!m_dacl)
        return kAllRights;
    TRUSTEE_W allApplicationPackages = {};
    allApplicationPackages.TrusteeForm = TRUSTEE_IS_NAME;
    allApplicationPackages.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    allApplicationPackages.ptstrName = const_cast<wchar_t*>(L"ALL APPLICATION PACKAGES");
    const ACCESS_MASK groupRights = RightsOf(query, m_dacl, allApplicationPackages);

    const auto capabilitySid = GetIEAppContainerSid();
    TRUSTEE_W capability = {};
    ::BuildTrusteeWithSidW(&capability, capabilitySid->Get());
    const ACCESS_MASK capabilityRights = RightsOf(query, m_dacl, capability);

    return groupRights | capabilityRights;
}

void ObjectSecurity::GrantReadExecute(PSID sid)
{
    if (m_hasModifiedDACL)
        throw std::runtime_error("!m_hasModifiedDACL");
    const AutoLocalMemory newDacl = BuildDaclWithReadExecute(m_dacl, sid);
    const auto descriptor = CreateAbsoluteSecurityDescriptor();
    ThrowLastErrorIfFalse(
        ::SetSecurityDescriptorDacl(descriptor->Get(), TRUE, static_cast<PACL>(newDacl.Get()), FALSE),
        "Failed to set DACL");
    if (m_filePath.empty())
        throw std::runtime_error("Invalid file security path");
    ThrowLastErrorIfFalse(::SetFileSecurityW(m_filePath.c_str(), DACL_SECURITY_INFORMATION, descriptor->Get()),
                          "Failed to set file security");
    m_hasModifiedDACL = true;
}

}  // namespace Util
