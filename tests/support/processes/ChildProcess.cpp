#include "ChildProcess.h"

#include "ChildScenario.h"

#include "base/AutoCloseHandle.h"
#include "base/TextConversion.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TestSupport {

StartedProcess StartProcess(const std::wstring& commandLine, const std::wstring& applicationName,
                            const std::wstring& workingFolder, HANDLE output)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    std::wstring mutableCommandLine = commandLine;
    if (!::CreateProcessW(applicationName.empty() ? nullptr : applicationName.c_str(), mutableCommandLine.data(),
                          nullptr, nullptr, output ? TRUE : FALSE, 0, nullptr,
                          workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process))
        throw std::runtime_error("CreateProcess failed: error " + std::to_string(::GetLastError()));
    return {Util::AutoCloseHandle(process.hProcess), Util::AutoCloseHandle(process.hThread), process.dwProcessId};
}

namespace {

// The output goes to a file rather than a pipe: processes the child starts (Wine's own
// services among them) may inherit the handle and outlive it, and a pipe would then
// never report its end. The file goes when its last handle closes.
Util::AutoCloseHandle CreateOutputFile(std::wstring& path)
{
    wchar_t tempFolder[MAX_PATH] = {};
    wchar_t outputPath[MAX_PATH] = {};
    if (!::GetTempPathW(MAX_PATH, tempFolder) || !::GetTempFileNameW(tempFolder, L"out", 0, outputPath))
        throw std::runtime_error("cannot make a file for the child's output");
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE opened = ::CreateFileW(outputPath, GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the child's output file");
    path = outputPath;
    return Util::AutoCloseHandle(opened);
}

}  // namespace

RunningChild::RunningChild(const std::wstring& commandLine, const std::wstring& applicationName,
                           const std::wstring& workingFolder)
    : m_outputFile(CreateOutputFile(m_outputPath)),
      m_process(StartProcess(commandLine, applicationName, workingFolder, m_outputFile.Get()))
{
}

RunningChild::~RunningChild()
{
    if (::WaitForSingleObject(Process(), 0) == WAIT_TIMEOUT)
        ::TerminateProcess(Process(), 1);
}

// Through a handle of its own: the child writes at the position of the inherited one.
std::string RunningChild::OutputSoFar() const
{
    const Util::AutoCloseFileHandle file(::CreateFileW(m_outputPath.c_str(), GENERIC_READ,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                       nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid())
        throw std::runtime_error("cannot read the child's output file");
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        output.append(buffer, read);
    return output;
}

ProcessResult RunningChild::Wait(DWORD timeLimitMs)
{
    if (::WaitForSingleObject(Process(), timeLimitMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(Process(), 1);
        throw std::runtime_error("child process timed out");
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(Process(), &exitCode);
    return {exitCode, OutputSoFar()};
}

ProcessResult RunProcess(const std::wstring& commandLine, const std::wstring& applicationName,
                         const std::wstring& workingFolder, DWORD timeLimitMs)
{
    RunningChild child(commandLine, applicationName, workingFolder);
    return child.Wait(timeLimitMs);
}

std::wstring ChildScenarioCommandLine(const std::wstring& program, const std::wstring& scenario,
                                      const std::vector<std::wstring>& arguments)
{
    std::wstring commandLine = L"\"" + program + L"\" " + scenario;
    for (const std::wstring& argument : arguments)
        commandLine += L" \"" + argument + L"\"";
    return commandLine;
}

ProcessResult RunChildScenario(const std::wstring& program, const std::wstring& scenario,
                               const std::vector<std::wstring>& arguments, const std::wstring& workingFolder,
                               DWORD timeLimitMs)
{
    ProcessResult result =
        RunProcess(ChildScenarioCommandLine(program, scenario, arguments), program, workingFolder, timeLimitMs);
    if (result.exitCode == static_cast<DWORD>(kUnknownScenarioExitCode) &&
        SplitLines(result.output) == std::vector<std::string>{UnknownScenarioLine(scenario)})
        throw std::runtime_error(UnknownScenarioLine(scenario) + " in " + Util::WideToUtf8(program));
    return result;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string EscapeLineBreaks(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string EscapeLineBreaks(const std::wstring& text)
{
    return EscapeLineBreaks(Util::WideToUtf8(text));
}

std::string UnescapeLineBreaks(const std::string& line)
{
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char escaped = line[++i];
            text += escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped;
        } else {
            text += line[i];
        }
    }
    return text;
}

std::wstring ThisProgramPath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        throw std::runtime_error("GetModuleFileNameW failed");
    return path;
}

std::wstring SiblingPath(const std::wstring& fileName)
{
    std::wstring folder = ThisProgramPath();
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
    std::ifstream file(m_path.c_str(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return SplitLines(text);
}

}  // namespace TestSupport
