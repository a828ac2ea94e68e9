/*
 * Starts a program with its output streams on a pipe, gathers what it writes together with its
 * exit code, and gives tests paths beside the executable or in the temporary folder. RunProcess
 * reads the pipe on a second thread while the calling thread waits for the process, and joins that
 * thread before it closes the read end. TempFile picks a name and deletes the file at both ends of
 * its life, but does not create it.
 */
#include "ChildProcess.h"

#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

namespace TestSupport {

namespace {

constexpr DWORD kTimeoutMs = 60000;

}  // namespace

ProcessResult RunProcess(const std::wstring& commandLine, const std::wstring& applicationName)
{
    // Both pipe ends start out inheritable; the read end is then taken out of inheritance, so the
    // child gets only the write end.
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may modify the command line in place, so it needs a writable, null-terminated
    // copy.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    const wchar_t* program = applicationName.empty() ? nullptr : applicationName.c_str();
    const BOOL started = ::CreateProcessW(program, mutableLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(writeEnd);
    // The parent's write end is closed by now, whether or not the start succeeded: while it stayed
    // open, ReadFile would never report the end of the output.
    if (!started) {
        ::CloseHandle(readEnd);
        throw std::runtime_error("CreateProcess failed");
    }

    // Read on another thread so that a child filling the pipe cannot block its own end.
    std::string output;
    std::thread reader([&] {
        char chunk[4096];
        DWORD got = 0;
        while (::ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0)
            output.append(chunk, got);
    });
    const DWORD waited = ::WaitForSingleObject(process.hProcess, kTimeoutMs);
    // Ending the child closes its write end, which lets the reader finish and join return. The
    // timeout is thrown only after the join and the handle cleanup.
    if (waited != WAIT_OBJECT_0)
        ::TerminateProcess(process.hProcess, 1);
    reader.join();
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::CloseHandle(readEnd);
    if (waited != WAIT_OBJECT_0)
        throw std::runtime_error("child process timed out");
    return {exitCode, output};
}

std::wstring SiblingPath(const std::wstring& fileName)
{
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring folder(path, length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + fileName;
}

TempFile::TempFile(const std::wstring& stem)
{
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, folder);
    m_path = std::wstring(folder) + stem + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(::GetTickCount64()) + L".txt";
    ::DeleteFileW(m_path.c_str());
}

TempFile::~TempFile()
{
    ::DeleteFileW(m_path.c_str());
}

std::vector<std::string> TempFile::ReadLines() const
{
    std::vector<std::string> lines;
    HANDLE file = ::CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lines;
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read != 0)
        text.append(buffer, read);
    ::CloseHandle(file);
    std::size_t start = 0;
    // Only text ended by \n becomes a line: "a\nb" yields just "a", and a \r before the \n stays
    // in the line.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace TestSupport
