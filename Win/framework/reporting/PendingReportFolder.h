// One folder of the pending-reports store and the process that owns it. A folder holds
//   fields     the report's text fields (PendingReportFields.h); without it the folder is
//              no report, or no longer one
//   dump       a copy of the report's minidump, when it had one
//   dump-name  the file name the dump is sent under: its path where it was written
//   id         the report's id (ReportId.h), sent with every try; a folder kept before
//              reports had ids gets one at its first try
//   attempts   how many sends at logon have failed, in decimal; none yet without it
//   lock       there while a process owns the folder: it holds the file open without
//              sharing, and the file goes when its handle closes, also when the process dies
// Whoever writes, sends or removes a folder owns it first, so that two processes never
// send one report twice nor remove one that is being written or sent.
#pragma once

#include "UploadRequestBody.h"

#include "base/AutoCloseHandle.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VtUI {

class PendingReportFolder {
public:
    // Owns the folder; nothing when another process owns it, it is gone, or it is a link or
    // another reparse point (it would lead out of the store).
    static std::optional<PendingReportFolder> Own(const std::wstring& path);
    // Whether the folder at `path` holds fields, owned or not.
    static bool IsReport(const std::wstring& path);
    // The bytes of the files in the folder at `path`, owned or not.
    static std::uint64_t SizeOf(const std::wstring& path);

    PendingReportFolder(PendingReportFolder&&) = default;
    PendingReportFolder& operator=(PendingReportFolder&&) = default;

    const std::wstring& Path() const { return m_path; }
    bool HasFields() const;

    // Writing a report (each throws Util::Win32Exception naming the file).
    void WriteDump(const std::wstring& source);
    void WriteFields(const std::vector<FormField>& fields, const std::string& dumpName);
    void WriteReportId(const std::string& reportId);

    // Reading it back; every file is opened itself, never through a link (one that is a
    // link is refused). Fields() throws for a damaged file or a field name the request
    // cannot carry (a quote or a line break), DumpName() for such a name, DumpPath() for
    // a dump that is a link or a folder; DumpPath() is empty for a report without a dump.
    std::vector<FormField> Fields() const;
    std::string DumpName() const;
    std::wstring DumpPath() const;
    // The id kept with the report; empty when there is none or it is damaged.
    std::string ReportId() const;

    DWORD FailedAttempts() const;
    void SetFailedAttempts(DWORD count);

    // Whether a file in the folder is a link or another reparse point: such a report is
    // damaged, and never sent.
    bool HoldsLink() const;

    // Deletes the folder: the fields first, so that it is no report even if something of it
    // stays behind. A folder that holds a link is left whole: false then, true otherwise.
    // Ends the ownership.
    bool Remove();
    // Lets go of the folder as it is.
    void Release();

private:
    PendingReportFolder(std::wstring path, Util::AutoCloseFileHandle lock);

    std::wstring File(const wchar_t* name) const { return m_path + L"\\" + name; }

    std::wstring m_path;
    Util::AutoCloseFileHandle m_lock;
};

}  // namespace VtUI
