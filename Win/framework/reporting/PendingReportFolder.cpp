#include "PendingReportFolder.h"

#include "PendingReportFields.h"
#include "ReportId.h"

#include "base/Checks.h"
#include "base/Exceptions.h"
#include "platform/FolderEntries.h"

#include <cstdlib>

namespace VtUI {

namespace {

constexpr wchar_t kFieldsFile[] = L"fields";
constexpr wchar_t kDumpFile[] = L"dump";
constexpr wchar_t kDumpNameFile[] = L"dump-name";
constexpr wchar_t kAttemptsFile[] = L"attempts";
constexpr wchar_t kReportIdFile[] = L"id";
constexpr wchar_t kLockFile[] = L"lock";

// Small files only: the fields, a name, a count.
bool ReadSmallFile(const std::wstring& path, std::string& content)
{
    const Util::AutoCloseFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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
    const Util::AutoCloseFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        throw Util::Win32Exception(message(), ::GetLastError());
    DWORD written = 0;
    Util::ThrowLastErrorIfFalse(
        ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr), message);
    if (written != content.size())
        throw Util::Win32Exception(message(), ERROR_WRITE_FAULT);
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::optional<PendingReportFolder> PendingReportFolder::Own(const std::wstring& path)
{
    // No sharing: a second owner's open fails while this handle lives. Deleted on close, so
    // a dead owner's lock is gone with it.
    Util::AutoCloseFileHandle lock(::CreateFileW((path + L"\\" + kLockFile).c_str(), GENERIC_WRITE | DELETE, 0,
                                                 nullptr, OPEN_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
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
    if (!ReadSmallFile(File(kFieldsFile), bytes))
        throw Util::Win32Exception(L"Failed to read " + File(kFieldsFile), ::GetLastError());
    return ParseFields(bytes);
}

std::string PendingReportFolder::DumpName() const
{
    std::string name;
    ReadSmallFile(File(kDumpNameFile), name);
    return name;
}

std::wstring PendingReportFolder::DumpPath() const
{
    return Exists(File(kDumpFile)) ? File(kDumpFile) : std::wstring();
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

void PendingReportFolder::Remove()
{
    ::DeleteFileW(File(kFieldsFile).c_str());
    for (const wchar_t* name : {kDumpFile, kDumpNameFile, kAttemptsFile, kReportIdFile})
        ::DeleteFileW(File(name).c_str());
    Release();
    // Fails, harmlessly, when another process has opened the lock meanwhile: it finds no
    // fields and removes the folder itself.
    ::RemoveDirectoryW(m_path.c_str());
}

void PendingReportFolder::Release()
{
    m_lock.Reset();
}

}  // namespace VtUI
