#include "UnixPaths.h"

#include "base/TextConversion.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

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

namespace {

// Starts the Unix program with the arguments (Unix paths, quoted here) and waits until
// `link` is there or not, as `linkThere` says: Wine does not tell when a Unix program
// ends, what it does to the link does.
void RunOnLink(const std::wstring& program, const std::vector<std::string>& arguments, const std::wstring& link,
               bool linkThere)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::string& argument : arguments)
        commandLine += L" \"" + Util::Utf8ToWide(argument) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        throw std::runtime_error("cannot start " + Util::WideToUtf8(program) + ": error " +
                                 std::to_string(::GetLastError()));
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    const ULONGLONG deadline = ::GetTickCount64() + kLinkTimeLimitMs;
    while ((::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) != linkThere) {
        if (::GetTickCount64() > deadline)
            throw std::runtime_error(Util::WideToUtf8(program) + " left the link at " + Util::WideToUtf8(link) +
                                     (linkThere ? " missing" : " in place"));
        ::Sleep(10);
    }
}

}  // namespace

void MakeUnixSymbolicLink(const std::wstring& target, const std::wstring& link)
{
    RunOnLink(L"Z:\\bin\\ln", {"-s", UnixPathOf(target), UnixPathOf(link)}, link, true);
}

void RemoveUnixSymbolicLink(const std::wstring& link)
{
    // rm takes the link away, never what it points to.
    RunOnLink(L"Z:\\bin\\rm", {UnixPathOf(link)}, link, false);
}

}  // namespace TestSupport
