// The error server fixture against a real client: WinINet, making the calls the error
// report upload makes (one POST, the body written in 4000-byte pieces).
#include "ErrorServer.h"

#include "base/AutoClose.h"
#include "base/TextConversion.h"
#include "support/processes/TestThread.h"
#include "support/registry_and_files/FileSha256.h"
#include "support/registry_and_files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using TestSupport::ErrorServer;
using TestSupport::ErrorServerSettings;
using TestSupport::ReceivedPart;
using TestSupport::ReceivedRequest;
using TestSupport::ScratchFolder;
using TestSupport::Sha256Hex;

bool CloseInternetHandle(HINTERNET handle)
{
    return ::InternetCloseHandle(handle) != FALSE;
}
using InternetHandle = Cmn::AutoClose<HINTERNET, CloseInternetHandle, nullptr>;

constexpr char kBoundary[] = "---------------------------17410635927624";
constexpr DWORD kWriteSize = 4000;

struct TextField {
    std::string name;
    std::string value;
};

// What the client saw. `failedCall` names the first call that failed, empty when none did.
struct UploadOutcome {
    std::string failedCall;
    DWORD error = 0;
    DWORD status = 0;
    std::string reply;
};

std::string MultipartHead(const std::vector<TextField>& fields, const std::string& fileName)
{
    std::string head;
    for (const TextField& field : fields)
        head += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + field.name +
                "\"\r\n\r\n" + field.value + "\r\n";
    return head + "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"F1\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

std::string MultipartTail()
{
    return std::string("\r\n--") + kBoundary + "--\r\n";
}

std::string ReadReply(HINTERNET request)
{
    std::string reply;
    char buffer[4096];
    DWORD read = 0;
    while (::InternetReadFile(request, buffer, sizeof(buffer), &read) && read != 0)
        reply.append(buffer, read);
    return reply;
}

class WinInetClient {
public:
    explicit WinInetClient(const std::string& address)
        : m_session(::InternetOpenW(L"ErrorServerTest", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)),
          m_connection(::InternetConnectW(m_session.Get(), Util::Utf8ToWide(address).c_str(),
                                          INTERNET_DEFAULT_HTTP_PORT, L"", nullptr, INTERNET_SERVICE_HTTP, 0, 0))
    {
        if (!m_connection.IsValid())
            throw std::runtime_error("InternetConnectW failed: " + std::to_string(::GetLastError()));
    }

    // Posts the fields and the file (none when `file` is empty) as the upload does.
    UploadOutcome Upload(const std::vector<TextField>& fields, const std::string& fileName, const std::wstring& file,
                         const std::wstring& path = L"/upload")
    {
        UploadOutcome outcome;
        const InternetHandle request(::HttpOpenRequestW(m_connection.Get(), L"POST", path.c_str(), nullptr, nullptr,
                                                        nullptr, INTERNET_FLAG_RELOAD, 0));
        const std::wstring contentType =
            L"Content-Type: multipart/form-data; boundary=" + Util::Utf8ToWide(kBoundary) + L"\r\n";
        std::ifstream content;
        unsigned long long size = 0;
        if (!file.empty()) {
            content.open(std::filesystem::path(file), std::ios::binary | std::ios::ate);
            size = static_cast<unsigned long long>(content.tellg());
            content.seekg(0);
        }
        const std::string head = MultipartHead(fields, fileName);
        const std::string tail = MultipartTail();
        INTERNET_BUFFERSW buffers = {};
        buffers.dwStructSize = sizeof(buffers);
        buffers.dwBufferTotal = static_cast<DWORD>(head.size() + size + tail.size());
        auto failed = [&outcome](const char* call) {
            outcome.failedCall = call;
            outcome.error = ::GetLastError();
            return outcome;
        };
        if (!request.IsValid())
            return failed("HttpOpenRequestW");
        if (!::HttpAddRequestHeadersW(request.Get(), contentType.c_str(), static_cast<DWORD>(-1),
                                      HTTP_ADDREQ_FLAG_ADD))
            return failed("HttpAddRequestHeadersW");
        if (!::HttpSendRequestExW(request.Get(), &buffers, nullptr, HSR_INITIATE | HSR_SYNC, 0))
            return failed("HttpSendRequestExW");
        std::string chunk = head;
        for (unsigned long long sent = 0; !chunk.empty();) {
            if (!WriteAll(request.Get(), chunk))
                return failed("InternetWriteFile");
            chunk.assign(static_cast<std::size_t>(std::min<unsigned long long>(kWriteSize, size - sent)), '\0');
            content.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            sent += chunk.size();
        }
        if (!WriteAll(request.Get(), tail))
            return failed("InternetWriteFile");
        if (!::HttpEndRequestW(request.Get(), nullptr, HSR_SYNC, 0))
            return failed("HttpEndRequestW");
        DWORD statusSize = sizeof(outcome.status);
        if (!::HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &outcome.status,
                              &statusSize, nullptr))
            return failed("HttpQueryInfoW");
        outcome.reply = ReadReply(request.Get());
        return outcome;
    }

    // A GET of `path`: the status and the body.
    std::pair<DWORD, std::string> Get(const std::wstring& path)
    {
        const InternetHandle request(::HttpOpenRequestW(m_connection.Get(), L"GET", path.c_str(), nullptr, nullptr,
                                                        nullptr, INTERNET_FLAG_RELOAD, 0));
        DWORD status = 0;
        DWORD statusSize = sizeof(status);
        if (!request.IsValid() || !::HttpSendRequestW(request.Get(), nullptr, 0, nullptr, 0) ||
            !::HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize,
                              nullptr))
            throw std::runtime_error("GET failed: " + std::to_string(::GetLastError()));
        return {status, ReadReply(request.Get())};
    }

private:
    static bool WriteAll(HINTERNET request, const std::string& data)
    {
        for (std::size_t written = 0; written < data.size();) {
            DWORD now = 0;
            if (!::InternetWriteFile(request, data.data() + written, static_cast<DWORD>(data.size() - written),
                                     &now) ||
                now == 0)
                return false;
            written += now;
        }
        return true;
    }

    InternetHandle m_session;
    InternetHandle m_connection;
};

// `size` bytes of every value, with line ends and runs that are the boundary but for its
// last character among them (the boundary itself must not occur in a part).
std::string BinaryContent(std::size_t size)
{
    const std::string nearBoundary = std::string(kBoundary, sizeof(kBoundary) - 2) + "x";
    constexpr char kAwkwardBytes[] = "\0\xff\r\r\n\n-";
    const std::string pattern =
        "\r\n--" + nearBoundary + "\r\n" + std::string(kAwkwardBytes, sizeof(kAwkwardBytes) - 1);
    std::string content;
    content.reserve(size);
    for (std::size_t i = 0; content.size() < size; ++i)
        content += (i % 7 == 0) ? pattern : std::string(1, static_cast<char>(i * 37));
    content.resize(size);
    return content;
}

ReceivedPart TextPart(const TextField& field)
{
    ReceivedPart part;
    part.name = field.name;
    part.value = field.value;
    return part;
}

void ExpectSameParts(const std::vector<ReceivedPart>& expected, const std::vector<ReceivedPart>& received)
{
    ASSERT_EQ(expected.size(), received.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("part " + expected[i].name);
        EXPECT_EQ(expected[i].name, received[i].name);
        EXPECT_EQ(expected[i].isFile, received[i].isFile);
        EXPECT_EQ(expected[i].value, received[i].value);
        EXPECT_EQ(expected[i].fileName, received[i].fileName);
        EXPECT_EQ(expected[i].contentType, received[i].contentType);
        EXPECT_EQ(expected[i].size, received[i].size);
        EXPECT_EQ(expected[i].sha256, received[i].sha256);
    }
}

const std::vector<TextField> kSmallReport = {{"Email", "user@example.com"}, {"ErrorMessage", "It failed."}};

struct BodyCase {
    const char* name;
    std::vector<TextField> fields;
    std::string fileName;
    std::size_t fileSize;  // no file at all when 0
};

const BodyCase kBodyCases[] = {
    {"context fields and a dump",
     {{"Email", "zoe@example.com"},
      {"ErrorMessage", "Access violation\r\nat 0x1234 in \xc3\xbc\xe2\x9c\x93 \"module\""},
      {"OS", "Windows 10 (10.0.19045)"},
      {"Version", "11.0.25.0"},
      {"CommandLine", "\"C:\\Program Files\\Vantrel\\x.exe\" /embedding"}},
     "C:\\Users\\Zo\xc3\xab\\AppData\\Local\\Temp\\crash 1.dmp",
     100000},
    {"no context and no dump", {{"Email", ""}, {"ErrorMessage", "x"}}, "", 0},
};

TEST(ErrorServer, ReceivesTheFieldsAndTheFileInBodyOrder)
{
    const ScratchFolder folder(L"ErrorServerBody");
    for (const BodyCase& row : kBodyCases) {
        SCOPED_TRACE(row.name);
        const ErrorServer server;
        const std::wstring file = row.fileSize ? folder.WriteFile(L"dump.dmp", BinaryContent(row.fileSize)) : L"";
        const auto outcome = WinInetClient(server.Address()).Upload(row.fields, row.fileName, file);
        EXPECT_EQ("", outcome.failedCall) << outcome.error;
        EXPECT_EQ(200u, outcome.status);

        std::vector<ReceivedPart> expected;
        for (const TextField& field : row.fields)
            expected.push_back(TextPart(field));
        ReceivedPart dump;
        dump.name = "F1";
        dump.isFile = true;
        dump.fileName = row.fileName;
        dump.contentType = "application/octet-stream";
        dump.size = row.fileSize;
        dump.sha256 = file.empty() ? Sha256Hex(folder.WriteFile(L"empty", "")) : Sha256Hex(file);
        expected.push_back(dump);
        const auto requests = server.WaitForRequests(1);
        ASSERT_EQ(1u, requests.size());
        EXPECT_TRUE(requests[0].complete);
        EXPECT_EQ("/upload", requests[0].path);
        ExpectSameParts(expected, requests[0].parts);
        EXPECT_EQ(1u, server.StoredReportCount());
    }
}

struct AnswerCase {
    const char* name;
    int status;
    std::string replyBody;
};

const AnswerCase kAnswerCases[] = {
    {"200 with a prompt", 200, "VT_ERROR_PROMPT:Thanks, we are on it."},
    {"200 with 2000 bytes after the marker", 200, "VT_ERROR_PROMPT:" + std::string(1984, 'x')},
    {"200 without a body", 200, ""},
    {"302", 302, ""},
    {"404", 404, ""},
    {"500", 500, ""},
};

TEST(ErrorServer, AnswersUploadsAsToldAndTheClientSeesTheAnswer)
{
    for (const AnswerCase& row : kAnswerCases) {
        SCOPED_TRACE(row.name);
        ErrorServerSettings settings;
        settings.status = row.status;
        settings.replyBody = row.replyBody;
        const ErrorServer server(settings);
        const auto outcome = WinInetClient(server.Address()).Upload(kSmallReport, "", L"");
        EXPECT_EQ("", outcome.failedCall) << outcome.error;
        EXPECT_EQ(static_cast<DWORD>(row.status), outcome.status);
        EXPECT_EQ(row.replyBody, outcome.reply);
        EXPECT_TRUE(server.WaitForRequests(1).at(0).complete);
    }
}

TEST(ErrorServer, DroppingTheConnectionAfterSomeBytesLeavesAnIncompleteRequest)
{
    const ScratchFolder folder(L"ErrorServerDrop");
    ErrorServerSettings settings;
    settings.dropAfterBytes = 50000;
    const ErrorServer server(settings);
    const auto outcome =
        WinInetClient(server.Address())
            .Upload(kSmallReport, "C:\\dump.dmp", folder.WriteFile(L"dump.dmp", BinaryContent(8000000)));
    EXPECT_NE(200u, outcome.status) << "the upload went through: " << outcome.failedCall;

    const auto requests = server.WaitForRequests(1);
    ASSERT_EQ(1u, requests.size());
    EXPECT_FALSE(requests[0].complete);
    EXPECT_EQ(50000u, requests[0].bytesRead);
    EXPECT_EQ(0u, server.StoredReportCount());
}

TEST(ErrorServer, ReadsSlowlyWhenToldWhileTheListingStaysQuick)
{
    ErrorServerSettings settings;
    settings.slowBytesPerSecond = 40000;
    const ErrorServer server(settings);
    const ScratchFolder folder(L"ErrorServerSlow");
    const std::wstring file = folder.WriteFile(L"dump.dmp", BinaryContent(100000));
    const auto started = std::chrono::steady_clock::now();
    UploadOutcome outcome;
    TestSupport::TestThread upload(
        [&] { outcome = WinInetClient(server.Address()).Upload(kSmallReport, "C:\\d.dmp", file); });
    ::Sleep(500);
    const auto listing = WinInetClient(server.Address()).Get(L"/reports.json");
    const auto listed = std::chrono::steady_clock::now();
    upload.Join();
    const auto finished = std::chrono::steady_clock::now();

    EXPECT_EQ(200u, listing.first);
    EXPECT_EQ("[]", listing.second);
    EXPECT_LT(listed - started, std::chrono::milliseconds(1500)) << "the slow upload held up the listing";
    EXPECT_EQ(200u, outcome.status) << outcome.failedCall;
    // 100,000 bytes at 40,000 a second.
    EXPECT_GE(finished - started, std::chrono::milliseconds(2400));
    EXPECT_TRUE(server.WaitForRequests(1).at(0).complete);
}

TEST(ErrorServer, TwoServersAtOnceHaveTheirOwnAddressesAndUploads)
{
    const ErrorServer first;
    const ErrorServer second;
    ASSERT_NE(first.Address(), second.Address());
    EXPECT_EQ("http://" + first.Address() + "/upload", first.Url());

    const auto outcome = WinInetClient(second.Address()).Upload(kSmallReport, "", L"", L"/second");
    EXPECT_EQ(200u, outcome.status) << outcome.failedCall;
    EXPECT_EQ("/second", second.WaitForRequests(1).at(0).path);
    EXPECT_THROW(first.WaitForRequests(1, 500), std::runtime_error);
}

// The upload's real size: the server must stream it to disk. Prints the time the client
// took and the server's peak resident set. The server's memory does not depend on the
// client's architecture, so the 64-bit client alone sends the 100 MB.
TEST(ErrorServer, Receives100MillionBytesWithoutHoldingThemInMemory)
{
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "measured with the 64-bit client";
    constexpr std::size_t kSize = 100000000;
    const ScratchFolder folder(L"ErrorServerLarge");
    const std::wstring file = folder.WriteFile(L"large.dmp", BinaryContent(kSize));
    const ErrorServer server;
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = WinInetClient(server.Address()).Upload(kSmallReport, "C:\\large.dmp", file);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(200u, outcome.status) << outcome.failedCall << " " << outcome.error;

    const auto requests = server.WaitForRequests(1);
    ASSERT_EQ(3u, requests.at(0).parts.size());
    EXPECT_EQ(kSize, requests[0].parts[2].size);
    EXPECT_EQ(Sha256Hex(file), requests[0].parts[2].sha256);
    std::cout << "100,000,000 bytes in " << kWriteSize << "-byte writes: " << seconds << " s; the server's peak "
              << "resident set: " << requests[0].serverPeakRssKiB << " KiB" << std::endl;
    EXPECT_LT(requests[0].serverPeakRssKiB, 64u * 1024) << "the server holds the upload in memory";
}

TEST(Sha256Hex, GivesTheKnownDigests)
{
    const ScratchFolder folder(L"Sha256Hex");
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
              Sha256Hex(folder.WriteFile(L"empty", "")));
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
              Sha256Hex(folder.WriteFile(L"abc", "abc")));
}

}  // namespace
