#include "ErrorServer.h"

#include "TestSockets.h"

#include "base/TextConversion.h"
#include "support/wine/UnixPaths.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace TestSupport {

namespace {

// Python's start-up under Wine takes well under a second; a loaded machine may need more.
constexpr DWORD kListeningTimeoutMs = 20000;
constexpr DWORD kEndTimeoutMs = 10000;
constexpr DWORD kPollMs = 20;
// Debian's interpreter, with Debian's Werkzeug: tools/setup installs both.
constexpr wchar_t kPython[] = L"Z:\\usr\\bin\\python3";
constexpr char kListeningPrefix[] = "listening on ";

// Every server of this process gets a store folder of its own.
std::atomic<unsigned> s_serversStarted{0};

std::wstring Quoted(const std::string& argument)
{
    return L" \"" + Util::Utf8ToWide(argument) + L"\"";
}

std::wstring CommandLine(const ErrorServerSettings& settings, const ScratchFolder& store, unsigned short controlPort)
{
    std::wstring line = L"\"" + std::wstring(kPython) + L"\"" + Quoted(VANTREL_ERROR_SERVER_SCRIPT) +
                        L" --address auto --control-port " + std::to_wstring(controlPort) + L" --store" +
                        Quoted(UnixPathOf(store.Path())) + L" --status " + std::to_wstring(settings.status);
    if (!settings.replyBody.empty())
        line += L" --reply-file" + Quoted(UnixPathOf(store.WriteFile(L"reply.bin", settings.replyBody)));
    if (settings.replyBytes >= 0)
        line += L" --reply-bytes " + std::to_wstring(settings.replyBytes);
    if (settings.endlessReply)
        line += L" --endless-reply";
    if (settings.slowBytesPerSecond != 0)
        line += L" --slow " + std::to_wstring(settings.slowBytesPerSecond);
    if (settings.slowHeadersSeconds > 0)
        line += L" --slow-headers " + Util::Utf8ToWide(std::to_string(settings.slowHeadersSeconds));
    if (settings.replyDelaySeconds > 0)
        line += L" --reply-delay " + Util::Utf8ToWide(std::to_string(settings.replyDelaySeconds));
    if (settings.dropAfterBytes >= 0)
        line += L" --drop-after " + std::to_wstring(settings.dropAfterBytes);
    if (settings.closeAfterBytes >= 0)
        line += L" --close-after " + std::to_wstring(settings.closeAfterBytes);
    if (!settings.answer)
        line += L" --no-answer";
    if (!settings.location.empty())
        line += L" --location" + Quoted(settings.location);
    return line;
}

// A listening socket on 127.0.0.1 and a port the system picks.
AutoCloseSocket ListenOnLoopback(unsigned short& port)
{
    AutoCloseSocket listener(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!listener.IsValid())
        throw SocketError("socket");
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener.Get(), 1) != 0 ||
        ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw SocketError("bind");
    port = ntohs(address.sin_port);
    return listener;
}

void StartServerProgram(const std::wstring& commandLine)
{
    std::wstring writableCommandLine = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(kPython, writableCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        throw std::runtime_error("cannot start the error server: error " + std::to_string(::GetLastError()));
    // For a Unix program Wine fills in no process information: the fields keep stale values,
    // and closing one could close a handle of this process, such as the control listener.
    // Nothing in `started` is used; the control connection is the link to the server.
}

// "listening on 127.0.0.N:80" gives "127.0.0.N".
std::string AddressFromListeningLine(const std::string& output)
{
    const std::size_t start = output.find(kListeningPrefix);
    const std::size_t colon = output.find(':', start);
    if (start == std::string::npos || colon == std::string::npos)
        throw std::runtime_error("the error server said: " + output);
    return output.substr(start + sizeof(kListeningPrefix) - 1, colon - start - (sizeof(kListeningPrefix) - 1));
}

unsigned long long Number(const boost::property_tree::ptree& tree, const char* key)
{
    return tree.get_optional<unsigned long long>(key).value_or(0);
}

ReceivedPart PartFrom(const boost::property_tree::ptree& part)
{
    ReceivedPart result;
    result.name = part.get<std::string>("name");
    result.isFile = part.get<bool>("isFile");
    result.value = part.get<std::string>("value", "");
    result.fileName = part.get<std::string>("fileName", "");
    result.contentType = part.get<std::string>("contentType", "");
    result.size = Number(part, "size");
    result.sha256 = part.get<std::string>("sha256", "");
    return result;
}

}  // namespace

// The server's end of the control connection: it sends its listening line there, and
// ends when the connection does.
class ErrorServer::Control {
public:
    explicit Control(AutoCloseSocket connection) : m_connection(std::move(connection)) {}

    // The first line the server sends; throws when none comes within `timeoutMs`.
    std::string ReadLine(DWORD timeoutMs)
    {
        std::string line;
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        char received = 0;
        while (received != '\n') {
            const ULONGLONG now = ::GetTickCount64();
            if (now >= deadline || !WaitReadable(m_connection.Get(), static_cast<DWORD>(deadline - now)))
                throw std::runtime_error("the error server sent no line within " + std::to_string(timeoutMs) + " ms");
            if (::recv(m_connection.Get(), &received, 1, 0) != 1)
                throw std::runtime_error("the error server ended before it listened (its errors are in the test's "
                                         "output); it said: " +
                                         line);
            line += received;
        }
        return line;
    }

    // Ends the server: it sees the end of the connection, stops, and its end of the
    // connection closes as it exits. False when that takes longer than `timeoutMs`.
    bool Stop(DWORD timeoutMs)
    {
        ::shutdown(m_connection.Get(), SD_SEND);
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        char ignored[256];
        for (ULONGLONG now = ::GetTickCount64(); now < deadline; now = ::GetTickCount64()) {
            if (WaitReadable(m_connection.Get(), static_cast<DWORD>(deadline - now)) &&
                ::recv(m_connection.Get(), ignored, sizeof(ignored), 0) <= 0)
                return true;
        }
        return false;
    }

private:
    AutoCloseSocket m_connection;
};

ErrorServer::ErrorServer(const ErrorServerSettings& settings)
    : m_store(std::make_unique<ScratchFolder>(L"ErrorServer" + std::to_wstring(++s_serversStarted)))
{
    Start(settings);
}

ErrorServer::~ErrorServer()
{
    Stop();
}

void ErrorServer::Restart(const ErrorServerSettings& settings)
{
    Stop();
    // The request log goes on across runs: without the earlier run's, ReadRequests gives
    // the new run's own.
    for (const wchar_t* name : {L"requests.jsonl", L"requests.jsonl.1"}) {
        std::error_code noLog;
        std::filesystem::remove(std::filesystem::path(m_store->File(name)), noLog);
    }
    Start(settings);
}

void ErrorServer::Start(const ErrorServerSettings& settings)
{
    UseWinsock();
    unsigned short controlPort = 0;
    const AutoCloseSocket listener = ListenOnLoopback(controlPort);
    StartServerProgram(CommandLine(settings, *m_store, controlPort));
    if (!WaitReadable(listener.Get(), kListeningTimeoutMs))
        throw std::runtime_error("the error server did not connect within " + std::to_string(kListeningTimeoutMs) +
                                 " ms (its errors are in the test's output)");
    AutoCloseSocket connection(::accept(listener.Get(), nullptr, nullptr));
    if (!connection.IsValid())
        throw SocketError("accept");
    m_control = std::make_unique<Control>(std::move(connection));
    m_address = AddressFromListeningLine(m_control->ReadLine(kListeningTimeoutMs));
}

void ErrorServer::Stop()
{
    if (!m_control)
        return;  // a Restart whose start failed left no server
    if (!m_control->Stop(kEndTimeoutMs))
        ADD_FAILURE() << "the error server at " << m_address << " did not end within " << kEndTimeoutMs
                      << " ms of its control connection's end";
    m_control.reset();
}

std::string ErrorServer::Url(const std::string& path) const
{
    return "http://" + m_address + path;
}

std::vector<std::string> PartNames(const ReceivedRequest& request)
{
    std::vector<std::string> names;
    for (const ReceivedPart& part : request.parts)
        names.push_back(part.name);
    return names;
}

std::vector<ReceivedRequest> ErrorServer::WaitForRequests(size_t count, DWORD timeoutMs) const
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        std::vector<ReceivedRequest> requests = ReadRequests();
        if (requests.size() >= count)
            return requests;
        if (::GetTickCount64() > deadline)
            throw std::runtime_error("the error server at " + m_address + " finished " +
                                     std::to_string(requests.size()) + " of " + std::to_string(count) +
                                     " uploads within " + std::to_string(timeoutMs) + " ms");
        ::Sleep(kPollMs);
    }
}

// A report's folder is made when its body begins; its report.json, written whole (a
// rename), once the body is complete and stored.
std::size_t ErrorServer::StoredReportCount() const
{
    std::size_t count = 0;
    std::error_code noFolderYet;
    for (const auto& folder :
         std::filesystem::directory_iterator(std::filesystem::path(m_store->File(L"reports")), noFolderYet))
        count += std::filesystem::exists(folder.path() / "report.json") ? 1 : 0;
    return count;
}

// The server appends one JSON object a line to requests.jsonl, after moving the lines so
// far to requests.jsonl.1 once the log passes its size. A last line without its line
// break is still being written and is left for the next read.
static std::vector<boost::property_tree::ptree> ReadRequestLog(const ScratchFolder& store)
{
    std::vector<boost::property_tree::ptree> requests;
    for (const wchar_t* name : {L"requests.jsonl.1", L"requests.jsonl"}) {
        std::ifstream file(std::filesystem::path(store.File(name)), std::ios::binary);
        std::string line;
        while (std::getline(file, line)) {
            if (file.eof())
                break;
            std::istringstream text(line);
            boost::property_tree::ptree request;
            boost::property_tree::read_json(text, request);
            requests.push_back(std::move(request));
        }
    }
    return requests;
}

std::vector<ReceivedRequest> ErrorServer::ReadRequests() const
{
    std::vector<ReceivedRequest> requests;
    for (const auto& request : ReadRequestLog(*m_store)) {
        ReceivedRequest received;
        received.complete = request.get<std::string>("outcome") == "stored";
        received.path = request.get<std::string>("path");
        received.bytesRead = Number(request, "bytesRead");
        received.serverPeakRssKiB = Number(request, "serverPeakRssKiB");
        received.idempotencyKey = request.get<std::string>("idempotencyKey", "");
        received.duplicateOf = Number(request, "duplicateOf");
        if (const auto parts = request.get_child_optional("parts"))
            for (const auto& [unnamedPart, part] : *parts)
                received.parts.push_back(PartFrom(part));
        requests.push_back(std::move(received));
    }
    return requests;
}

}  // namespace TestSupport
