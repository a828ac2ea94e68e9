// The whole upload: the real progress dialog and worker, WinINet, and a local error server
// that parses what arrives. Each test has a server of its own on its own loopback address.
#include "LoopbackListener.h"
#include "ProgressDialogUser.h"
#include "support/ErrorServer.h"
#include "support/FileSha256.h"
#include "support/GuardedCallsFailTests.h"
#include "support/MessageBoxAnswers.h"
#include "support/ScratchFolder.h"

#include "base/AutoCloseHandle.h"
#include "base/TextConversion.h"
#include "identity/ReportContext.h"
#include "reporting/ErrorServerAddress.h"
#include "reporting/UploadErrorReport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::ErrorServer;
using TestSupport::ErrorServerSettings;
using TestSupport::PartNames;
using TestSupport::ReceivedPart;
using TestSupport::ReceivedRequest;
using TestSupport::SeenMessageBox;

const std::string kMarker = "VT_ERROR_PROMPT:";

// What the caller of UploadErrorReport and the user saw.
struct UploadRun {
    bool sent = false;
    bool cancelled = false;
    std::wstring prompt;
    std::vector<SeenMessageBox> boxes;  // the message boxes, each answered with OK
    std::vector<int> positions;         // the progress bar, each change once
    bool sawDialog = false;
};

// Pseudo-random bytes (so that a shifted or repeated chunk changes the hash), written a
// megabyte at a time so that making the file leaves no large allocation behind.
void WriteDumpBytes(const std::wstring& path, std::size_t size)
{
    const Util::AutoCloseFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        throw std::runtime_error("cannot create the dump file");
    std::vector<char> block(1 << 20);
    unsigned state = 12345;
    for (std::size_t done = 0; done < size;) {
        for (char& c : block) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        const DWORD length = static_cast<DWORD>(std::min(block.size(), size - done));
        DWORD written = 0;
        if (!::WriteFile(file.Get(), block.data(), length, &written, nullptr) || written != length)
            throw std::runtime_error("cannot write the dump file");
        done += length;
    }
}

SIZE_T PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)))
        throw std::runtime_error("cannot read the process's memory counters");
    return counters.PeakWorkingSetSize;
}

class UploadErrorReportTest : public testing::Test {
protected:
    ~UploadErrorReportTest() override
    {
        VtUI::SetReportContext(nullptr);
        VtUI::SetErrorServerUrlForTesting(m_defaultUrl);
    }

    std::wstring MakeDump(const std::wstring& name, std::size_t size)
    {
        const std::wstring path = m_folder.File(name);
        WriteDumpBytes(path, size);
        return path;
    }

    // Uploads to `url` while the user watches the dialog (and presses Cancel once the bar
    // reaches `cancelAt`) and answers every message box with OK.
    // How long one upload may take before the test fails it.
    DWORD m_uploadTimeLimitMs = TestSupport::kChildTimeLimitMs;

    UploadRun Upload(const std::string& url, const std::wstring& dumpPath,
                     int cancelAt = ProgressDialogUser::kNeverCancel, const std::wstring& details = L"It failed",
                     const std::wstring& email = L"user@example.org")
    {
        VtUI::SetErrorServerUrlForTesting(url);
        UploadRun run;
        ProgressDialogUser user(cancelAt);
        run.boxes = TestSupport::AnswerMessageBoxesDuring(
            [&] { run.sent = VtUI::UploadErrorReport(dumpPath, details, email, nullptr, run.cancelled, run.prompt); },
            m_uploadTimeLimitMs, [](HWND window) { return !IsProgressDialog(window); });
        run.positions = user.Finish();
        run.sawDialog = user.SawDialog();
        return run;
    }

    // The message of the one failure box the upload showed.
    static std::wstring FailureText(const UploadRun& run)
    {
        EXPECT_FALSE(run.sent);
        EXPECT_FALSE(run.cancelled);
        if (run.boxes.size() != 1) {
            ADD_FAILURE() << run.boxes.size() << " message boxes instead of one";
            return {};
        }
        return run.boxes.front().text;
    }

    TestSupport::GuardedCallsFailTests m_guardedCalls{L"Software\\VantrelTests\\UploadErrorReport"};
    TestSupport::ScratchFolder m_folder{L"UploadErrorReport"};
    const std::string m_defaultUrl = VtUI::GetErrorServerUrl();
};

TEST_F(UploadErrorReportTest, ServerReceivesTheFieldsTheContextInOrderAndTheDump)
{
    VtUI::SetReportContext(std::make_shared<const VtUI::ReportContext>(
        VtUI::ReportContext{{"OS", L"Windows 10 Pro"}, {"Version", L"11.0.25"}, {"CommandLine", L"\"x.exe\" /\u00e9"}}));
    const std::wstring dump = MakeDump(L"report \u00e9.dmp", 10001);
    ErrorServer server;

    const UploadRun run = Upload(server.Url(), dump, ProgressDialogUser::kNeverCancel, L"Access violation\r\nat 0x1234",
                                 L"me@example.org");

    EXPECT_TRUE(run.sent);
    EXPECT_FALSE(run.cancelled);
    EXPECT_TRUE(run.boxes.empty()) << testing::PrintToString(run.boxes);
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    ASSERT_TRUE(requests[0].complete);
    EXPECT_EQ((std::vector<std::string>{"Email", "ErrorMessage", "OS", "Version", "CommandLine", "F1"}),
              PartNames(requests[0]));
    const std::vector<ReceivedPart>& parts = requests[0].parts;
    ASSERT_EQ(6u, parts.size());
    EXPECT_EQ("me@example.org", parts[0].value);
    EXPECT_EQ("Access violation\r\nat 0x1234", parts[1].value);
    EXPECT_EQ("Windows 10 Pro", parts[2].value);
    EXPECT_EQ("\"x.exe\" /\xC3\xA9", parts[4].value);
    const ReceivedPart& file = parts[5];
    EXPECT_TRUE(file.isFile);
    EXPECT_EQ(Util::WideToUtf8(dump), file.fileName);
    EXPECT_EQ("application/octet-stream", file.contentType);
    EXPECT_EQ(10001u, file.size);
    EXPECT_EQ(TestSupport::Sha256Hex(dump), file.sha256);
}

TEST_F(UploadErrorReportTest, WithoutAContextTheServerReceivesEmailErrorMessageAndTheDumpOnly)
{
    const std::wstring dump = MakeDump(L"plain.dmp", 4000);
    ErrorServer server;

    const UploadRun run = Upload(server.Url(), dump);

    EXPECT_TRUE(run.sent);
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    EXPECT_EQ((std::vector<std::string>{"Email", "ErrorMessage", "F1"}), PartNames(requests[0]));
}

TEST_F(UploadErrorReportTest, WithoutADumpTheFilePartHasNoNameAndNoBytes)
{
    ErrorServer server;

    const UploadRun run = Upload(server.Url(), L"");

    EXPECT_TRUE(run.sent);
    EXPECT_TRUE(run.boxes.empty()) << testing::PrintToString(run.boxes);
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    ASSERT_TRUE(requests[0].complete);
    ASSERT_EQ(3u, requests[0].parts.size());
    const ReceivedPart& file = requests[0].parts[2];
    EXPECT_EQ("F1", file.name);
    EXPECT_EQ("", file.fileName);
    EXPECT_EQ(0u, file.size);
}

TEST_F(UploadErrorReportTest, ThePromptOfAShortMarkedReplyReachesTheCaller)
{
    struct Case {
        const char* name;
        std::string reply;
        std::wstring prompt;
    };
    const Case cases[] = {
        {"marker and text", kMarker + "Thank you. We are on it.", L"Thank you. We are on it."},
        {"marker in lower case", "vt_error_prompt:Thanks", L"Thanks"},
        {"exactly the marker", kMarker, L""},
        {"2000 bytes that begin with the marker", kMarker + std::string(2000 - kMarker.size(), 'x'), L""},
        {"no marker", "Thank you", L""},
    };
    const std::wstring dump = MakeDump(L"prompt.dmp", 100);
    for (const Case& c : cases) {
        ErrorServerSettings settings;
        settings.replyBody = c.reply;
        ErrorServer server(settings);

        const UploadRun run = Upload(server.Url(), dump);

        EXPECT_TRUE(run.sent) << c.name;
        EXPECT_EQ(c.prompt, run.prompt) << c.name;
        EXPECT_TRUE(run.boxes.empty()) << c.name << ": " << testing::PrintToString(run.boxes);
    }
}

TEST_F(UploadErrorReportTest, ARedirectIsASuccessWithoutAPrompt)
{
    ErrorServerSettings settings;
    settings.status = 302;
    ErrorServer server(settings);

    const UploadRun run = Upload(server.Url(), MakeDump(L"redirect.dmp", 100));

    EXPECT_TRUE(run.sent);
    EXPECT_EQ(L"", run.prompt);
    EXPECT_TRUE(run.boxes.empty()) << testing::PrintToString(run.boxes);
}

TEST_F(UploadErrorReportTest, AnErrorStatusIsAFailureNamingTheStatus)
{
    const std::wstring dump = MakeDump(L"status.dmp", 100);
    for (const int status : {404, 500}) {
        ErrorServerSettings settings;
        settings.status = status;
        ErrorServer server(settings);

        const UploadRun run = Upload(server.Url(), dump);

        EXPECT_EQ(L"Failed to upload " + dump + L" (Error: Server returned status code " + std::to_wstring(status) +
                      L")",
                  FailureText(run));
    }
}

// The failure text of a step that failed in the system: "Failed to upload <dump> (Error:
// <step> Error = <code> ...)".
std::wstring FailedStepPrefix(const std::wstring& dump, const std::wstring& step)
{
    return L"Failed to upload " + dump + L" (Error: " + step;
}

TEST_F(UploadErrorReportTest, ARefusedConnectionIsAFailure)
{
    const std::wstring dump = MakeDump(L"refused.dmp", 100);

    // Servers of parallel tests take addresses 127.0.0.N; nothing listens on this one.
    const UploadRun run = Upload("http://127.0.99.1/upload", dump);

    const std::wstring text = FailureText(run);
    EXPECT_EQ(0u, text.find(FailedStepPrefix(dump, L"Failed to start sending Error file"))) << Util::WideToUtf8(text);
}

TEST_F(UploadErrorReportTest, AConnectionDroppedMidUploadIsAFailure)
{
    const std::wstring dump = MakeDump(L"dropped.dmp", 2000000);
    ErrorServerSettings settings;
    settings.dropAfterBytes = 100000;
    ErrorServer server(settings);

    const UploadRun run = Upload(server.Url(), dump);

    const std::wstring text = FailureText(run);
    EXPECT_EQ(0u, text.find(FailedStepPrefix(dump, L""))) << Util::WideToUtf8(text);
    EXPECT_FALSE(server.WaitForRequests(1)[0].complete);
}

// WinINet under Wine reports such a reply as status 0, and Windows as a failed call: never
// a success.
TEST_F(UploadErrorReportTest, AServerThatClosesWithoutAReplyIsAFailure)
{
    const std::wstring dump = MakeDump(L"noreply.dmp", 1000);
    ErrorServerSettings settings;
    settings.answer = false;
    ErrorServer server(settings);

    const UploadRun run = Upload(server.Url(), dump);

    const std::wstring text = FailureText(run);
    EXPECT_EQ(0u, text.find(FailedStepPrefix(dump, L""))) << Util::WideToUtf8(text);
    EXPECT_TRUE(server.WaitForRequests(1)[0].complete) << "the whole body arrived";
}

TEST_F(UploadErrorReportTest, CancelEndsTheDialogAtOnceAndTheWorkerQuietly)
{
    const std::wstring dump = MakeDump(L"cancel.dmp", 20000000);
    ErrorServerSettings settings;
    settings.slowBytesPerSecond = 1000000;
    ErrorServer server(settings);

    const UploadRun run = Upload(server.Url(), dump, 25);

    EXPECT_FALSE(run.sent);
    EXPECT_TRUE(run.cancelled);
    ASSERT_FALSE(run.positions.empty());
    EXPECT_GE(run.positions.back(), 25);
    EXPECT_LT(run.positions.back(), 90) << "the transfer ended before the cancel";
    EXPECT_TRUE(run.boxes.empty()) << testing::PrintToString(run.boxes);
    // The worker stops at its next progress report and closes the connection: the server
    // sees the body end early, and nothing more is shown.
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    EXPECT_FALSE(requests[0].complete);
    const std::vector<SeenMessageBox> later = TestSupport::AnswerMessageBoxesDuring([] { ::Sleep(300); });
    EXPECT_TRUE(later.empty()) << testing::PrintToString(later);
}

TEST_F(UploadErrorReportTest, AnEmptyDumpFileIsAFailureNamingTheFile)
{
    const std::wstring dump = MakeDump(L"empty.dmp", 0);

    const UploadRun run = Upload("http://127.0.0.1/unused", dump);

    const std::wstring text = FailureText(run);
    EXPECT_EQ(0u, text.find(FailedStepPrefix(dump, L"Failed to find size of file '" + dump + L"'")))
        << Util::WideToUtf8(text);
}

// The dump goes out a chunk at a time: the bar moves through the whole range, the server
// stores the same bytes, and the uploading process does not hold the file in memory.
TEST_F(UploadErrorReportTest, AHundredMillionByteDumpIsStreamedWithRisingProgress)
{
    constexpr std::size_t kDumpSize = 100000000;
    constexpr SIZE_T kAllowedGrowth = 2 * 1024 * 1024;
    ErrorServer server;
    // The first upload of the process loads what every upload needs.
    ASSERT_TRUE(Upload(server.Url(), MakeDump(L"warm-up.dmp", 4000)).sent);
    const std::wstring dump = MakeDump(L"large.dmp", kDumpSize);
    const SIZE_T peakBefore = PeakWorkingSet();
    // The 32-bit client runs emulated here: the 100 MB took 58 s alone and over 60 s
    // beside other tests.
    m_uploadTimeLimitMs = 200000;

    const UploadRun run = Upload(server.Url(), dump);

    const SIZE_T peakAfter = PeakWorkingSet();
    EXPECT_TRUE(run.sent);
    EXPECT_LE(peakAfter - peakBefore, kAllowedGrowth) << "peak working set " << peakBefore << " -> " << peakAfter;
    EXPECT_TRUE(std::is_sorted(run.positions.begin(), run.positions.end())) << testing::PrintToString(run.positions);
    const auto during = std::count_if(run.positions.begin(), run.positions.end(),
                                      [](int position) { return position > 20 && position < 90; });
    EXPECT_GE(during, 10) << "the bar moved while the dump was sent: " << testing::PrintToString(run.positions);
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(2);
    ASSERT_TRUE(requests[1].complete);
    ASSERT_EQ(3u, requests[1].parts.size());
    EXPECT_EQ(kDumpSize, requests[1].parts[2].size);
    EXPECT_EQ(TestSupport::Sha256Hex(dump), requests[1].parts[2].sha256);
}

// The client's first record on a secure connection is a TLS handshake (content type 22,
// version 3.x). The listener never answers it: the user cancels, and the worker stays in
// its handshake until the listener goes.
TEST_F(UploadErrorReportTest, AnHttpsAddressOpensASecureRequestOnPort443)
{
    LoopbackListener listener(443);
    std::string firstBytes;
    std::thread server([&] { firstBytes = listener.FirstBytes(2, 20000); });

    const UploadRun run = Upload("https://" + listener.Address() + ":8443/upload", L"", 5);
    server.join();

    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(run.boxes.empty()) << testing::PrintToString(run.boxes);
    EXPECT_EQ(std::string("\x16\x03", 2), firstBytes);
}

TEST_F(UploadErrorReportTest, AnExplicitPortIsIgnored)
{
    ErrorServer server;

    const UploadRun run = Upload("http://" + server.Address() + ":8080/upload", MakeDump(L"port.dmp", 100));

    EXPECT_TRUE(run.sent);
    EXPECT_EQ(1u, server.WaitForRequests(1).size());
}

}  // namespace
