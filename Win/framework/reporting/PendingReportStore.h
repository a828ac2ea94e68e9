// The reports whose upload failed, kept to be sent later: one folder each
// (PendingReportFolder.h) in the store's folder, which only the user may open. A report's
// folder is named "<time kept: FILETIME, 16 hex digits>-<process id>-<number>", so that
// names sort oldest first. It is written under the same name with a "~" in front and
// renamed into place once complete: a folder whose name starts with "~" is never sent,
// and once its writer is gone, it is removed. A store's folder, or a report folder in it,
// that is a link or another reparse point leads elsewhere: nothing of it is listed, sent,
// trimmed or removed.
#pragma once

#include "PendingReportFolder.h"
#include "PendingReportOptions.h"
#include "UploadRequestBody.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace VtUI {

// A report being written: the folder "~<name>" owned by this process, removed again unless
// Commit renames it into place.
class PendingReportWriter {
public:
    // Creates the folder (the store's folder must exist). Throws Util::Win32Exception.
    PendingReportWriter(const std::wstring& storeFolder, const FILETIME& now);
    ~PendingReportWriter();
    PendingReportWriter(const PendingReportWriter&) = delete;
    PendingReportWriter& operator=(const PendingReportWriter&) = delete;

    void WriteDump(const std::wstring& dumpPath);
    void WriteFields(const std::vector<FormField>& fields, const std::string& dumpName);
    void WriteReportId(const std::string& reportId);
    // The bytes written so far.
    std::uint64_t Size() const;
    // Where Commit puts it.
    const std::wstring& FinalPath() const { return m_finalPath; }
    // Makes it a report. Throws Util::Win32Exception when the rename fails.
    void Commit();

private:
    std::wstring m_finalPath;
    std::optional<PendingReportFolder> m_folder;
};

class PendingReportStore {
public:
    explicit PendingReportStore(std::wstring folder) : m_folder(std::move(folder)) {}

    const std::wstring& Folder() const { return m_folder; }

    // Keeps a report of these fields and dump (empty path: none) and its id (empty: none
    // yet), then trims the store to the limits. True only when the new report is in the
    // store after the trim; false, and nothing older removed, when the report alone (dump,
    // fields and id) exceeds the limits. Creates the store's folder, only the user's, and
    // its parents. Throws on failure, leaving no report.
    bool Keep(const std::vector<FormField>& fields, const std::wstring& dumpPath, const std::string& reportId,
              const PendingReportLimits& limits, const FILETIME& now) const;

    // The complete reports' folders, oldest first.
    std::vector<std::wstring> ReportFolders() const;
    // Removes the reports kept longer than the limit's days, then the oldest until the rest
    // is within its count and bytes; the report at `newest` (a path, or empty) goes last
    // and never for its age. Reports another process owns (it sends them) stay.
    void Trim(const PendingReportLimits& limits, const FILETIME& now, const std::wstring& newest = {}) const;
    // Removes what writers left unfinished when they died.
    void RemoveUnfinished() const;
    // Removes every report and unfinished one that no other process owns, and the folder
    // when that leaves it empty.
    void RemoveAll() const;
    // Removes the store's folder when nothing is left in it: the next logon's one look
    // then finds nothing.
    void RemoveFolderIfEmpty() const;

private:
    void CreateFolder() const;

    std::wstring m_folder;
};

}  // namespace VtUI
