#include "PrivateFolder.h"

#include "AppContainerFolder.h"

#include "base/AutoCloseHandle.h"
#include "base/Checks.h"
#include "base/Exceptions.h"

#include <windows.h>

#include <vector>

namespace Util {

namespace {

// Everything inside the folder takes the same entries.
constexpr BYTE kInheritedByContents = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// The TOKEN_USER of the process's token; its SID points into the same memory.
std::vector<BYTE> CurrentUserRecord()
{
    HANDLE rawToken = nullptr;
    ThrowLastErrorIfFalse(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken),
                          "Failed to open the process token");
    const AutoCloseHandle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> record(size);
    ThrowLastErrorIfFalse(::GetTokenInformation(token.Get(), TokenUser, record.data(), size, &size),
                          "Failed to read the token's user");
    return record;
}

std::vector<BYTE> LocalSystemSid()
{
    DWORD size = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(size);
    ThrowLastErrorIfFalse(::CreateWellKnownSid(WinLocalSystemSid, nullptr, sid.data(), &size),
                          "Failed to make the SYSTEM SID");
    return sid;
}

// An ACL that allows each SID full control, inherited by the folder's contents.
std::vector<BYTE> FullControlAcl(const std::vector<PSID>& sids)
{
    DWORD size = sizeof(ACL);
    for (PSID sid : sids)
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sid);
    // ACL sizes are multiples of a DWORD.
    size = (size + sizeof(DWORD) - 1) & ~(sizeof(DWORD) - 1);
    std::vector<BYTE> acl(size);
    const auto aclPointer = reinterpret_cast<PACL>(acl.data());
    ThrowLastErrorIfFalse(::InitializeAcl(aclPointer, size, ACL_REVISION), "Failed to initialise the ACL");
    for (PSID sid : sids)
        ThrowLastErrorIfFalse(
            ::AddAccessAllowedAceEx(aclPointer, ACL_REVISION, kInheritedByContents, FILE_ALL_ACCESS, sid),
            "Failed to add an entry to the ACL");
    return acl;
}

}  // namespace

std::vector<BYTE> PrivateFolderAcl(const std::vector<BYTE>& appContainerSid)
{
    std::vector<BYTE> user = CurrentUserRecord();
    std::vector<BYTE> system = LocalSystemSid();
    std::vector<PSID> sids = {reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, static_cast<PSID>(system.data())};
    // A container's process passes an access check only where its container is let in too.
    if (!appContainerSid.empty())
        sids.push_back(const_cast<BYTE*>(appContainerSid.data()));
    return FullControlAcl(sids);
}

std::vector<BYTE> PrivateFolderAcl()
{
    return PrivateFolderAcl(CurrentAppContainerSid());
}

bool CreatePrivateFolder(const std::wstring& path)
{
    std::vector<BYTE> acl = PrivateFolderAcl();
    SECURITY_DESCRIPTOR descriptor = {};
    ThrowLastErrorIfFalse(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION),
                          "Failed to initialise the security descriptor");
    ThrowLastErrorIfFalse(::SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE),
                          "Failed to set the folder's DACL");
    // Protected: the entries the parent would pass down are not merged in. Given at the
    // creation, so that the folder is never open to others, not even while empty.
    ThrowLastErrorIfFalse(::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED),
                          "Failed to protect the folder's DACL");
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    if (::CreateDirectoryW(path.c_str(), &attributes))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS)
        return false;
    throw Win32Exception(L"Failed to create folder " + path, error);
}

}  // namespace Util
