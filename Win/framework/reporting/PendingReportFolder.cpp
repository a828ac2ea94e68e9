#include "PendingReportFolder.h"

#include "PendingReportFields.h"
#include "ReportId.h"

#include "base/Checks.h"
#include "base/Exceptions.h"
#include "platform/FolderEntries.h"
#include "platform/ReparsePoints.h"

#include <cstdlib>

namespace VtUI {

namespace {

constexpr wchar_t kFieldsFile[] = L"fields";
constexpr wchar_t kDumpFile[] = L"dump";
constexpr wchar_t kDumpNameFile[] = L"dump-name";
constexpr wchar_t kAttemptsFile[] = L"attempts";
constexpr wchar_t kReportIdFile[] = L"id";
constexpr wchar_t kLockFile[] = L"lock";

// A report's files are opened as they are, never through a link or another reparse point
// that would lead outside the store; one that is such a point is refused.
// Small files only: the fields, a name, a count.
bool ReadSmallFile(const std::wstring& path, std::string& content)
{
    const Util::AutoCloseFileHandle file = Util::OpenFileItself(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsValid())
        return false;
    LARGE_INTEGER size = {};
    Util::ThrowLastErrorIfFalse(::GetFileSizeEx(file.Get(), &size), [&] { return L"Failed to read " + path; });
    content.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    Util::ThrowLastErrorIfFalse(
        ::ReadFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr),
        [&] { return L"Failed to read " + path; });
    content.resize(read);
    return true;
}

void WriteSmallFile(const std::wstring& path, const std::string& content)
{
    const auto message = [&] { return L"Failed to write " + path; };
    const Util::AutoCloseFileHandle file = Util::OpenFileItself(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    Util::ThrowLastErrorIf(!file.IsValid(), message);
    DWORD written = 0;
    Util::ThrowLastErrorIfFalse(
        ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr), message);
    Util::ThrowErrorIf(written != content.size(), ERROR_WRITE_FAULT, message);
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name the request's head carries between quotes, on one line.
bool FitsInQuotes(const std::string& name)
{
    return name.find_first_of("\"\r\n") == std::string::npos;
}

[[noreturn]] void ThrowDamaged(const std::wstring& path)
{
    throw Util::Win32Exception(L"Damaged report file " + path, ERROR_FILE_CORRUPT);
}

}  // namespace

std::optional<PendingReportFolder> PendingReportFolder::Own(const std::wstring& path)
{
    // A folder that is a link or a junction leads out of the store: nobody owns it.
    if (Util::IsReparsePoint(path))
        return std::nullopt;
    // No sharing: a second owner's open fails while this handle lives. Deleted on close, so
    // a dead owner's lock is gone with it.
    Util::AutoCloseFileHandle lock = Util::OpenFileItself(path + L"\\" + kLockFile, GENERIC_WRITE | DELETE, 0,
                                                          OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
    if (!lock.IsValid())
        return std::nullopt;
    return PendingReportFolder(path, std::move(lock));
}

PendingReportFolder::PendingReportFolder(std::wstring path, Util::AutoCloseFileHandle lock)
    : m_path(std::move(path)), m_lock(std::move(lock))
{
}

bool PendingReportFolder::HasFields() const
{
    return Exists(File(kFieldsFile));
}

bool PendingReportFolder::IsReport(const std::wstring& path)
{
    return Exists(path + L"\\" + kFieldsFile);
}

void PendingReportFolder::WriteDump(const std::wstring& source)
{
    Util::ThrowLastErrorIfFalse(::CopyFileW(source.c_str(), File(kDumpFile).c_str(), FALSE),
                                [&] { return L"Failed to copy " + source + L" to " + File(kDumpFile); });
}

void PendingReportFolder::WriteFields(const std::vector<FormField>& fields, const std::string& dumpName)
{
    WriteSmallFile(File(kDumpNameFile), dumpName);
    // Last: the fields make the folder a report.
    WriteSmallFile(File(kFieldsFile), SerialiseFields(fields));
}

void PendingReportFolder::WriteReportId(const std::string& reportId)
{
    WriteSmallFile(File(kReportIdFile), reportId);
}

std::string PendingReportFolder::ReportId() const
{
    std::string id;
    // A damaged file could carry a line break into the request's head.
    if (!ReadSmallFile(File(kReportIdFile), id) || !IsReportId(id))
        return std::string();
    return id;
}

std::vector<FormField> PendingReportFolder::Fields() const
{
    std::string bytes;
    Util::ThrowLastErrorIf(!ReadSmallFile(File(kFieldsFile), bytes),
                           [&] { return L"Failed to read " + File(kFieldsFile); });
    std::vector<FormField> fields = ParseFields(bytes);
    for (const FormField& field : fields) {
        if (!FitsInQuotes(field.name))
            ThrowDamaged(File(kFieldsFile));
    }
    return fields;
}

std::string PendingReportFolder::DumpName() const
{
    std::string name;
    ReadSmallFile(File(kDumpNameFile), name);
    if (!FitsInQuotes(name))
        ThrowDamaged(File(kDumpNameFile));
    return name;
}

std::wstring PendingReportFolder::DumpPath() const
{
    const DWORD attributes = ::GetFileAttributesW(File(kDumpFile).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::wstring();
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        ThrowDamaged(File(kDumpFile));
    return File(kDumpFile);
}

DWORD PendingReportFolder::FailedAttempts() const
{
    std::string text;
    if (!ReadSmallFile(File(kAttemptsFile), text))
        return 0;
    return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

void PendingReportFolder::SetFailedAttempts(DWORD count)
{
    WriteSmallFile(File(kAttemptsFile), std::to_string(count));
}

std::uint64_t PendingReportFolder::SizeOf(const std::wstring& path)
{
    std::uint64_t total = 0;
    for (const WIN32_FIND_DATAW& entry : Util::FolderEntries(path)) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            total += (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    }
    return total;
}

bool PendingReportFolder::HoldsLink() const
{
    for (const WIN32_FIND_DATAW& entry : Util::FolderEntries(m_path)) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return true;
    }
    return false;
}

bool PendingReportFolder::Remove()
{
    // What a link points to is not the store's to delete, and deleting the link itself is
    // not what every file system does: such a folder stays as it is.
    if (HoldsLink()) {
        Release();
        return false;
    }
    ::DeleteFileW(File(kFieldsFile).c_str());
    for (const wchar_t* name : {kDumpFile, kDumpNameFile, kAttemptsFile, kReportIdFile})
        ::DeleteFileW(File(name).c_str());
    Release();
    // Fails, harmlessly, when another process has opened the lock meanwhile: it finds no
    // fields and removes the folder itself.
    ::RemoveDirectoryW(m_path.c_str());
    return true;
}

void PendingReportFolder::Release()
{
    m_lock.Reset();
}

}  // namespace VtUI
