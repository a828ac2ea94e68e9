#include "PendingReportStore.h"

#include "base/Checks.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "platform/FileSize.h"
#include "platform/FileTimes.h"
#include "platform/FolderCreation.h"
#include "platform/FolderEntries.h"
#include "platform/PrivateFolder.h"
#include "platform/ReparsePoints.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

namespace VtUI {

namespace {

constexpr wchar_t kUnfinishedMark = L'~';

std::wstring NewReportName(const FILETIME& now)
{
    static std::atomic<unsigned long> s_number{0};
    wchar_t name[64];
    std::swprintf(name, 64, L"%016llX-%08lX-%lu", Util::FileTimeUnits(now), ::GetCurrentProcessId(), ++s_number);
    return name;
}

// When the report of this folder name was kept; 0 (long ago) for a name not made here.
ULONGLONG KeptAt(const std::wstring& name)
{
    if (name.size() < 16)
        return 0;
    ULONGLONG time = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const wchar_t c = name[i];
        const int digit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
        if (digit < 0)
            return 0;
        time = time * 16 + static_cast<ULONGLONG>(digit);
    }
    return time;
}

// The folders below `folder` whose names do (unfinished) or do not start with the mark, sorted.
// A store that is a link, and a folder in it that is one, lead elsewhere: neither is sent,
// trimmed nor removed.
std::vector<std::wstring> SubFolders(const std::wstring& folder, bool unfinished)
{
    std::vector<std::wstring> names;
    if (Util::IsReparsePoint(folder))
        return names;
    for (const WIN32_FIND_DATAW& entry : Util::FolderEntries(folder)) {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            (entry.cFileName[0] == kUnfinishedMark) == unfinished)
            names.push_back(entry.cFileName);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the folder unless another process owns it or it holds a link; true when removed,
// so that the trim counts only what is gone.
bool RemoveIfNotOwned(const std::wstring& path)
{
    std::optional<PendingReportFolder> folder = PendingReportFolder::Own(path);
    return folder && folder->Remove();
}

}  // namespace

PendingReportWriter::PendingReportWriter(const std::wstring& storeFolder, const FILETIME& now)
{
    const std::wstring name = NewReportName(now);
    m_finalPath = storeFolder + L"\\" + name;
    const std::wstring path = storeFolder + L"\\" + kUnfinishedMark + name;
    Util::ThrowLastErrorIfFalse(::CreateDirectoryW(path.c_str(), nullptr),
                                [&] { return L"Failed to create folder " + path; });
    m_folder = PendingReportFolder::Own(path);
    if (!m_folder) {
        // Another process's clean-up took the new, still empty folder away.
        const DWORD error = ::GetLastError();
        ::RemoveDirectoryW(path.c_str());
        throw Util::Win32Exception(L"Failed to own folder " + path, error);
    }
}

PendingReportWriter::~PendingReportWriter()
{
    if (m_folder)
        m_folder->Remove();
}

void PendingReportWriter::WriteDump(const std::wstring& dumpPath)
{
    m_folder->WriteDump(dumpPath);
}

void PendingReportWriter::WriteFields(const std::vector<FormField>& fields, const std::string& dumpName)
{
    m_folder->WriteFields(fields, dumpName);
}

void PendingReportWriter::WriteReportId(const std::string& reportId)
{
    m_folder->WriteReportId(reportId);
}

std::uint64_t PendingReportWriter::Size() const
{
    return PendingReportFolder::SizeOf(m_folder->Path());
}

void PendingReportWriter::Commit()
{
    const std::wstring path = m_folder->Path();
    // A folder holding an open file cannot be renamed: the lock goes first.
    m_folder->Release();
    m_folder.reset();
    if (!::MoveFileExW(path.c_str(), m_finalPath.c_str(), 0)) {
        const DWORD error = ::GetLastError();
        RemoveIfNotOwned(path);
        throw Util::Win32Exception(L"Failed to rename " + path + L" to " + m_finalPath, error);
    }
}

bool PendingReportStore::Keep(const std::vector<FormField>& fields, const std::wstring& dumpPath,
                              const std::string& reportId, const PendingReportLimits& limits,
                              const FILETIME& now) const
{
    const std::uint64_t dumpSize = dumpPath.empty() ? 0 : Util::FileSize(dumpPath);
    // Kept, it would push every older report out and then itself.
    if (limits.maxReports == 0 || dumpSize > limits.maxBytes)
        return false;
    CreateFolder();
    std::wstring kept;
    {
        PendingReportWriter writer(m_folder, now);
        if (!dumpPath.empty())
            writer.WriteDump(dumpPath);
        if (!reportId.empty())
            writer.WriteReportId(reportId);
        writer.WriteFields(fields, Util::WideToUtf8(dumpPath));
        // The dump fits, but not with the fields: the writer removes it, and nothing older goes.
        if (writer.Size() <= limits.maxBytes) {
            writer.Commit();
            kept = writer.FinalPath();
        }
    }
    if (kept.empty()) {
        RemoveFolderIfEmpty();
        return false;
    }
    Trim(limits, now, kept);
    // Said to be kept only when it still is: another process's trim may have taken it.
    return PendingReportFolder::IsReport(kept);
}

void PendingReportStore::CreateFolder() const
{
    // The parents as the user's other folders are; the store itself only the user's.
    const std::size_t parentEnd = m_folder.rfind(L'\\');
    if (parentEnd != std::wstring::npos && parentEnd >= 3)
        Util::CreateFolderIfMissing(m_folder.substr(0, parentEnd));
    if (!Util::CreatePrivateFolder(m_folder) && Util::IsReparsePoint(m_folder))
        throw Util::Win32Exception(L"The folder " + m_folder + L" is a link", ERROR_CANT_ACCESS_FILE);
}

std::vector<std::wstring> PendingReportStore::ReportFolders() const
{
    std::vector<std::wstring> folders;
    for (const std::wstring& name : SubFolders(m_folder, false))
        folders.push_back(m_folder + L"\\" + name);
    return folders;
}

void PendingReportStore::Trim(const PendingReportLimits& limits, const FILETIME& now,
                              const std::wstring& newest) const
{
    // A limit beyond what 64 bits hold keeps everything.
    const ULONGLONG nowUnits = Util::FileTimeUnits(now);
    const ULONGLONG oldestKept =
        nowUnits - std::min<ULONGLONG>(nowUnits, Util::DaysInFileTimeUnits(limits.maxAgeDays));
    struct Kept {
        std::wstring path;
        std::uint64_t size;
    };
    std::vector<Kept> kept;
    for (const std::wstring& name : SubFolders(m_folder, false)) {
        const std::wstring path = m_folder + L"\\" + name;
        if (path != newest && KeptAt(name) < oldestKept && RemoveIfNotOwned(path))
            continue;
        kept.push_back({path, PendingReportFolder::SizeOf(path)});
    }
    // The report just kept goes last, whatever its name says: a clock that ran ahead earlier
    // gave older reports names that sort after it.
    std::stable_partition(kept.begin(), kept.end(), [&](const Kept& report) { return report.path != newest; });
    std::uint64_t bytes = 0;
    for (const Kept& report : kept)
        bytes += report.size;
    std::size_t count = kept.size();
    for (const Kept& report : kept) {
        if (count <= limits.maxReports && bytes <= limits.maxBytes)
            break;
        if (RemoveIfNotOwned(report.path)) {
            --count;
            bytes -= report.size;
        }
    }
}

void PendingReportStore::RemoveUnfinished() const
{
    for (const std::wstring& name : SubFolders(m_folder, true))
        RemoveIfNotOwned(m_folder + L"\\" + name);
}

void PendingReportStore::RemoveAll() const
{
    RemoveUnfinished();
    for (const std::wstring& path : ReportFolders())
        RemoveIfNotOwned(path);
    RemoveFolderIfEmpty();
}

void PendingReportStore::RemoveFolderIfEmpty() const
{
    if (!Util::IsReparsePoint(m_folder))
        ::RemoveDirectoryW(m_folder.c_str());
}

}  // namespace VtUI
