// The DACL of one file, read once, and the two things an AppContainer grant does with it:
// ask which rights application packages have, and add read-and-execute for a SID.
#pragma once

#include "SecurityHolders.h"

#include <windows.h>
#include <aclapi.h>

#include <functional>
#include <string>
#include <vector>

namespace Util {

// What AppContainer tabs need on a file: FILE_GENERIC_READ | FILE_GENERIC_EXECUTE.
constexpr ACCESS_MASK kReadExecuteRights = 0x1200A9;

// One effective-rights query: the Win32 error it ends with (ERROR_SUCCESS when `rights`
// holds the answer). GrantAppContainerAccess uses the system's; tests supply answers.
using EffectiveRightsQuery = std::function<DWORD(PACL dacl, TRUSTEE_W& trustee, ACCESS_MASK& rights)>;

// GetEffectiveRightsFromAclW.
DWORD QueryEffectiveRightsFromAcl(PACL dacl, TRUSTEE_W& trustee, ACCESS_MASK& rights);

// A new DACL: `dacl` with an allow entry of read and execute (0x1200A9) for `sid`,
// inherited by sub-folders and files, merged in by SetEntriesInAclW. Throws
// Win32Exception "Failed to set acl #1".
AutoLocalMemory BuildDaclWithReadExecute(PACL dacl, PSID sid);

class ObjectSecurity {
public:
    // Reads the file's DACL. Throws Win32Exception "Failed to get object security for file
    // <path>", "Failed to get object security #2 for file <path> #2" or "Failed to get DACL";
    // the path appears in the ANSI code page.
    explicit ObjectSecurity(std::wstring filePath);
    // The same over a self-relative descriptor already read for the file. Throws
    // Win32Exception "Failed to get DACL".
    ObjectSecurity(std::wstring filePath, std::vector<BYTE> descriptor);

    ObjectSecurity(const ObjectSecurity&) = delete;
    ObjectSecurity& operator=(const ObjectSecurity&) = delete;

    // The rights of "ALL APPLICATION PACKAGES" OR those of the IE capability SID. A query
    // that fails with 5, 1332 or 8519 counts as all rights (so nothing will be added);
    // any other failure throws Win32Exception "Failed to get effective rights". Without a
    // DACL (none, or a null one) all rights, without asking.
    ACCESS_MASK GetAppContainerRights(const EffectiveRightsQuery& query) const;

    // Writes the DACL with read and execute for `sid` merged in; owner, group and SACL stay
    // untouched. Only once per record: a second call throws std::runtime_error
    // "!m_hasModifiedDACL".
    void GrantReadExecute(PSID sid);

    // Null when the descriptor has no DACL or a null one.
    PACL GetDacl() const { return m_dacl; }
    bool HasModifiedDACL() const { return m_hasModifiedDACL; }

private:
    std::wstring m_filePath;
    std::vector<BYTE> m_descriptorBuffer;
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    PACL m_dacl = nullptr;
    bool m_hasModifiedDACL = false;
};

}  // namespace Util
