#include "UnixPaths.h"

#include "base/TextConversion.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace TestSupport {

namespace {

constexpr ULONGLONG kLinkTimeLimitMs = 10000;

}  // namespace

std::string UnixPathOf(const std::wstring& path)
{
    using WineGetUnixFileName = char*(CDECL*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<WineGetUnixFileName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr)
        throw std::runtime_error("a Unix path needs Wine: wine_get_unix_file_name is missing");
    char* unixPath = toUnix(path.c_str());
    if (unixPath == nullptr)
        throw std::runtime_error("no Unix path for " + Util::WideToUtf8(path));
    std::string result = unixPath;
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return result;
}

void MakeUnixSymbolicLink(const std::wstring& target, const std::wstring& link)
{
    const std::wstring ln = L"Z:\\bin\\ln";
    std::wstring commandLine = L"\"" + ln + L"\" -s \"" + Util::Utf8ToWide(UnixPathOf(target)) + L"\" \"" +
                               Util::Utf8ToWide(UnixPathOf(link)) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(ln.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        throw std::runtime_error("cannot start ln: error " + std::to_string(::GetLastError()));
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    // Wine does not tell when a Unix program ends: the link's appearing does.
    const ULONGLONG deadline = ::GetTickCount64() + kLinkTimeLimitMs;
    while (::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (::GetTickCount64() > deadline)
            throw std::runtime_error("ln -s made no link at " + Util::WideToUtf8(link));
        ::Sleep(10);
    }
}

}  // namespace TestSupport
