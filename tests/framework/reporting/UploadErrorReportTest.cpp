// The whole upload: the real progress dialog and worker, WinINet, and a local error server
// that parses what arrives. Each test has a server of its own on its own loopback address.
#include "LoopbackListener.h"
#include "ProgressDialogUser.h"

#include "base/AutoCloseHandle.h"
#include "base/TextConversion.h"
#include "identity/ReportContext.h"
#include "options/AppOptions.h"
#include "reporting/ErrorReportUploadThread.h"
#include "reporting/ErrorServerAddress.h"
#include "reporting/PendingReportOptions.h"
#include "reporting/PendingReportSender.h"
#include "reporting/PendingReportStore.h"
#include "reporting/UploadErrorReport.h"
#include "reporting/UploadMessages.h"
#include "support/checks/RunProtectedFailsTests.h"
#include "support/error_server/ErrorServer.h"
#include "support/gui/MessageBoxAnswers.h"
#include "support/processes/TestThread.h"
#include "support/registry_and_files/FileSha256.h"
#include "support/registry_and_files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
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
    bool pressedCancel = false;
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

// A file of `size` bytes that takes no disk space: marked sparse, with only its end set.
// Throws when the file system gave it real space after all, rather than fill the disk.
void MakeSparseFile(const std::wstring& path, std::uint64_t size)
{
    constexpr LONGLONG kMostAllocated = 1024 * 1024;
    const Util::AutoCloseFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        throw std::runtime_error("cannot create the sparse file");
    DWORD returned = 0;
    LARGE_INTEGER end = {};
    end.QuadPart = static_cast<LONGLONG>(size);
    FILE_STANDARD_INFO info = {};
    if (!::DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr) ||
        !::SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.Get()) ||
        !::GetFileInformationByHandleEx(file.Get(), FileStandardInfo, &info, sizeof(info)))
        throw std::runtime_error("cannot make the sparse file: error " + std::to_string(::GetLastError()));
    if (info.EndOfFile.QuadPart != end.QuadPart || info.AllocationSize.QuadPart > kMostAllocated)
        throw std::runtime_error("the sparse file has " + std::to_string(info.EndOfFile.QuadPart) +
                                 " bytes, of which " + std::to_string(info.AllocationSize.QuadPart) +
                                 " take disk space");
}

// The file's size, or -1 when it is gone.
long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return static_cast<long long>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

PROCESS_MEMORY_COUNTERS_EX MemoryCounters()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof(counters)))
        throw std::runtime_error("cannot read the process's memory counters");
    return counters;
}

SIZE_T PeakWorkingSet()
{
    return MemoryCounters().PeakWorkingSetSize;
}

// The handle values of this process that name an open handle. Wine's GetProcessHandleCount
// gives 0; asking each value in turn works on both.
DWORD OpenHandleValues()
{
    constexpr ULONG_PTR kHighestValue = 0x20000;
    DWORD count = 0;
    DWORD flags = 0;
    for (ULONG_PTR value = 4; value <= kHighestValue; value += 4)
        count += ::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    return count;
}

// The committed private memory of the address space. Wine's PrivateUsage is 0; summing
// the regions works on both.
SIZE_T CommittedPrivateBytes()
{
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region = {};
    for (const char* address = nullptr; ::VirtualQuery(address, &region, sizeof(region)) == sizeof(region);
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        if (static_cast<const char*>(region.BaseAddress) + region.RegionSize < address)
            break;  // the last region ends at the top of the address space
    }
    return total;
}

// What the process holds, each as the system reports it and as counted here.
struct ProcessHoldings {
    DWORD handleCount = 0;        // GetProcessHandleCount
    DWORD handleValues = 0;       // OpenHandleValues
    SIZE_T privateUsage = 0;      // GetProcessMemoryInfo's PrivateUsage
    SIZE_T committedPrivate = 0;  // CommittedPrivateBytes
};

ProcessHoldings CurrentHoldings()
{
    ProcessHoldings holdings;
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &holdings.handleCount))
        throw std::runtime_error("cannot read the process's handle count");
    holdings.handleValues = OpenHandleValues();
    holdings.privateUsage = MemoryCounters().PrivateUsage;
    holdings.committedPrivate = CommittedPrivateBytes();
    return holdings;
}

// Each figure at most its tolerance above the baseline's.
bool WithinTolerance(const ProcessHoldings& baseline, const ProcessHoldings& now, DWORD handles, SIZE_T bytes)
{
    return now.handleCount <= baseline.handleCount + handles && now.handleValues <= baseline.handleValues + handles &&
           now.privateUsage <= baseline.privateUsage + bytes &&
           now.committedPrivate <= baseline.committedPrivate + bytes;
}

std::ostream& operator<<(std::ostream& os, const ProcessHoldings& holdings)
{
    return os << "handle count " << holdings.handleCount << ", open handle values " << holdings.handleValues
              << ", private usage " << holdings.privateUsage << ", committed private bytes "
              << holdings.committedPrivate;
}

class UploadErrorReportTest : public testing::Test {
protected:
    // A failed upload keeps its report: here, in the test's own folder.
    UploadErrorReportTest() { VtUI::SetPendingReportsFolderForTesting(m_pendingReports); }

    ~UploadErrorReportTest() override
    {
        VtUI::SetReportContext(nullptr);
        VtUI::SetErrorServerUrlForTesting(m_defaultUrl);
        VtUI::SetPendingReportsFolderForTesting(L"");
    }

    std::size_t KeptReportCount() const { return VtUI::PendingReportStore(m_pendingReports).ReportFolders().size(); }

    std::wstring MakeDump(const std::wstring& name, std::size_t size)
    {
        const std::wstring path = m_folder.File(name);
        WriteDumpBytes(path, size);
        return path;
    }

    // How long one upload may take before the test fails it.
    DWORD m_uploadTimeLimitMs = TestSupport::kChildTimeLimitMs;
    // How long the bar stands at the cancel position before the user presses Cancel.
    DWORD m_cancelAfterMs = 0;

    // Uploads to `url` while the user watches the dialog (and presses Cancel once the bar
    // reaches `cancelAt`) and answers every message box with OK.

    UploadRun Upload(const std::string& url, const std::wstring& dumpPath,
                     int cancelAt = ProgressDialogUser::kNeverCancel, const std::wstring& details = L"It failed",
                     const std::wstring& email = L"user@example.org")
    {
        VtUI::SetErrorServerUrlForTesting(url);
        UploadRun run;
        ProgressDialogUser user(cancelAt, m_cancelAfterMs);
        run.boxes = TestSupport::AnswerMessageBoxesDuring(
            [&] { run.sent = VtUI::UploadErrorReport(dumpPath, details, email, nullptr, run.cancelled, run.prompt); },
            m_uploadTimeLimitMs, [](HWND window) { return !IsProgressDialog(window); });
        run.positions = user.Finish();
        run.sawDialog = user.SawDialog();
        run.pressedCancel = user.PressedCancel();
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

    TestSupport::RunProtectedFailsTests m_guardedCalls{L"Software\\VantrelTests\\UploadErrorReport"};
    TestSupport::ScratchFolder m_folder{L"UploadErrorReport"};
    const std::wstring m_pendingReports = m_folder.File(L"Pending Reports");
    const std::string m_defaultUrl = VtUI::GetErrorServerUrl();
};

TEST_F(UploadErrorReportTest, ServerReceivesTheFieldsTheContextInOrderAndTheDump)
{
    VtUI::SetReportContext(std::make_shared<const VtUI::ReportContext>(VtUI::ReportContext{
        {"OS", L"Windows 10 Pro"}, {"Version", L"11.0.25"}, {"CommandLine", L"\"x.exe\" /\u00e9"}}));
    const std::wstring dump = MakeDump(L"report \u00e9.dmp", 10001);
    ErrorServer server;

    const UploadRun run = Upload(server.Url(), dump, ProgressDialogUser::kNeverCancel,
                                 L"Access violation\r\nat 0x1234", L"me@example.org");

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

// A status other than 2xx fails the upload and names the status. A redirect is not
// followed, to a page that would thank the user (a 302 is followed with a GET, which the
// server answers with 200) or anywhere else: the report is kept, as after a 500, and sent
// again at the next logon. A 4xx is the server's refusal of the report as it is: sent again
// it would meet the same, so nothing is kept and the next logon sends nothing.
TEST_F(UploadErrorReportTest, AStatusOtherThan2xxIsAFailureNamingItAndOnlyA4xxIsNotKept)
{
    struct Case {
        int status;
        bool redirectsToTheServer;
        bool kept;
    };
    const Case cases[] = {{302, true, true}, {307, true, true}, {404, false, false}, {500, false, true}};
    const std::wstring dump = MakeDump(L"status.dmp", 100);
    for (const Case& c : cases) {
        ErrorServerSettings settings;
        settings.status = c.status;
        ErrorServer server(settings);
        if (c.redirectsToTheServer) {
            settings.location = server.Url("/");
            server.Restart(settings);
        }

        const UploadRun run = Upload(server.Url(), dump);
        const std::wstring text = FailureText(run);
        VtUI::SendStoreReportsOnThisThread(VtUI::PendingReportStore(m_pendingReports));

        EXPECT_EQ(L"Failed to upload " + dump + L" (Error: Server returned status code " + std::to_wstring(c.status) +
                      L")" + (c.kept ? std::wstring(L"\r\n\r\n") + VtUI::kKeptForLaterText : std::wstring()),
                  text);
        const std::size_t posts = c.kept ? 2 : 1;
        EXPECT_EQ(posts, server.WaitForRequests(posts).size()) << c.status << ": sent again at the logon";
        EXPECT_THROW(server.WaitForRequests(posts + 1, 1000), std::runtime_error)
            << c.status << ": nothing more, nor to the Location";
        EXPECT_EQ(c.kept ? 1u : 0u, KeptReportCount()) << c.status << ": the logon's try failed as well";
        VtUI::PendingReportStore(m_pendingReports).RemoveAll();
    }
}

// The server stored the report, and the connection was lost before its answer: the report
// is kept, and when it is sent again (at the next logon, the server mended), the server
// knows it by its id and stores no second copy.
TEST_F(UploadErrorReportTest, AReportWhoseAnswerWasLostIsStoredOnceWhenSentAgain)
{
    ErrorServerSettings lost;
    lost.answer = false;
    ErrorServer server(lost);

    const UploadRun run = Upload(server.Url(), MakeDump(L"lost.dmp", 5000));
    const std::vector<ReceivedRequest> first = server.WaitForRequests(1);
    server.Restart({});
    VtUI::SetErrorServerUrlForTesting(server.Url());
    VtUI::SendStoreReportsOnThisThread(VtUI::PendingReportStore(m_pendingReports));

    EXPECT_NE(std::wstring::npos, FailureText(run).find(VtUI::kKeptForLaterText));
    const std::vector<ReceivedRequest> again = server.WaitForRequests(1);
    EXPECT_EQ(1u, server.StoredReportCount());
    EXPECT_EQ(0u, KeptReportCount()) << "the server took it";
    ASSERT_TRUE(first[0].complete);
    EXPECT_FALSE(first[0].idempotencyKey.empty());
    EXPECT_EQ(first[0].idempotencyKey, again[0].idempotencyKey);
    EXPECT_EQ(1u, again[0].duplicateOf);
}

// A report that failed on its way to the server is kept for the next logon, and the
// failure box says so after its text; one that could never be sent as it is, and one
// whose user turned sending later off, is not, and the box does not say so.
TEST_F(UploadErrorReportTest, AReportThatFailedOnItsWayIsKeptForLaterAndTheBoxSaysSo)
{
    struct Case {
        const char* name;
        std::string url;  // empty: the server's
        long long dumpSize;
        bool sendLater;
        bool kept;
        DWORD maxMegabytes = 200;
    };
    const Case cases[] = {
        {"a server error", "", 100, true, true},
        {"no server", "http://127.0.99.1/upload", 100, true, true},
        {"without a dump", "", -1, true, true},
        {"an empty dump file", "", 0, true, false},
        {"sending later turned off", "", 100, false, false},
        // Kept, the report alone would exceed the limit: it is not kept, and the box says so.
        {"no megabytes allowed, without a dump", "", -1, true, false, 0},
    };
    ErrorServerSettings settings;
    settings.status = 500;
    ErrorServer server(settings);
    for (const Case& c : cases) {
        Cmn::AppOptions::SetBool("SendReportsLater", c.sendLater);
        m_guardedCalls.Options().WriteDWORD(L"PendingReportsMaxMegabytes", c.maxMegabytes);
        const std::wstring dump = c.dumpSize < 0 ? L"" : MakeDump(L"kept.dmp", static_cast<std::size_t>(c.dumpSize));
        const std::size_t before = KeptReportCount();

        const UploadRun run = Upload(c.url.empty() ? server.Url() : c.url, dump);

        const std::wstring text = FailureText(run);
        const std::wstring ending = std::wstring(L"\r\n\r\n") + VtUI::kKeptForLaterText;
        const bool saysKept = text.size() > ending.size() &&
                              text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
        EXPECT_EQ(c.kept, saysKept) << c.name << ": " << Util::WideToUtf8(text);
        if (c.sendLater)
            EXPECT_EQ(before + (c.kept ? 1 : 0), KeptReportCount()) << c.name;
        else
            EXPECT_EQ(0u, KeptReportCount()) << c.name << ": the store is emptied";
    }
}

// The failure text of a step that failed in the system: "Failed to upload <dump> (Error:
// <step> Error = <code> ...)".
std::wstring FailedStepPrefix(const std::wstring& dump, const std::wstring& step)
{
    return L"Failed to upload " + dump + L" (Error: " + step;
}

// The progress dialog ended with a result that is neither sent nor cancelled nor failed,
// as when something else ends it: nobody confirmed the report, and the user is told.
TEST_F(UploadErrorReportTest, ADialogEndedWithAnotherResultIsAFailureTheUserIsToldOf)
{
    const std::wstring dump = MakeDump(L"ended.dmp", 100);
    ErrorServerSettings settings;
    settings.slowHeadersSeconds = 5;
    ErrorServer server(settings);
    TestSupport::TestThread ender([] {
        const ULONGLONG deadline = ::GetTickCount64() + TestSupport::kChildTimeLimitMs;
        HWND dialog = nullptr;
        while (!dialog && ::GetTickCount64() < deadline) {
            ::Sleep(20);
            dialog = ::FindWindowW(nullptr, kProgressDialogCaption);
        }
        ::PostMessageW(dialog, VtUI::WM_UPLOAD_END, 42, 0);
    });

    const UploadRun run = Upload(server.Url(), dump);
    ender.Join();

    EXPECT_EQ(FailedStepPrefix(dump, L"The upload ended without an outcome (dialog result 42))"), FailureText(run));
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
// a success, and never "status code 0" to the user, who is told of the lost connection.
TEST_F(UploadErrorReportTest, AServerThatClosesWithoutAReplyIsAFailure)
{
    const std::wstring dump = MakeDump(L"noreply.dmp", 1000);
    ErrorServerSettings settings;
    settings.answer = false;
    ErrorServer server(settings);

    const UploadRun run = Upload(server.Url(), dump);

    const std::wstring text = FailureText(run);
    EXPECT_EQ(0u, text.find(FailedStepPrefix(dump, L""))) << Util::WideToUtf8(text);
    EXPECT_EQ(std::wstring::npos, text.find(L"status code 0")) << Util::WideToUtf8(text);
    const bool toldLost = text.find(Util::AnsiToWide(VtUI::kConnectionLostText)) != std::wstring::npos;
    const bool failedCall = text.find(L"Failed to end upload") != std::wstring::npos;
    EXPECT_TRUE(toldLost || failedCall) << Util::WideToUtf8(text);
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
    EXPECT_EQ(0u, KeptReportCount()) << "cancel means no";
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

// A request carries its body's length in 32 bits. A dump whose body would not fit fails
// with its size and path before anything is sent, and stays where it is: one a few bytes
// past 4 GiB is not sent as those few bytes, nor one just below 4 GiB with a length that
// wrapped in a 32-bit sum.
TEST_F(UploadErrorReportTest, ADumpTooLargeForOneRequestFailsNamingItsSizeAndSendsNothing)
{
    struct Case {
        const char* name;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"4 GiB less 256 bytes: the dump fits, the body around it does not", 0xFFFFFF00ull},
        {"4 GiB less a byte, the size a failed GetFileSize gives", 0xFFFFFFFFull},
        {"exactly 4 GiB: its lower 32 bits are 0", 0x100000000ull},
        {"4 GiB and 100 bytes: its lower 32 bits are 100", 0x100000064ull},
    };
    ErrorServer server;
    for (const Case& c : cases) {
        const std::wstring dump = m_folder.File(L"huge.dmp");
        MakeSparseFile(dump, c.size);

        const UploadRun run = Upload(server.Url(), dump);

        EXPECT_EQ(L"Failed to upload " + dump + L" (Error: File '" + dump + L"' is too large to send (" +
                      std::to_wstring(c.size) + L" bytes))",
                  FailureText(run))
            << c.name;
        EXPECT_EQ(static_cast<long long>(c.size), FileSize(dump)) << c.name;
    }
    // A report that does go out afterwards is the only one the server ever saw.
    ASSERT_TRUE(Upload(server.Url(), L"").sent);
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    ASSERT_EQ(1u, requests.size());
    ASSERT_EQ(3u, requests[0].parts.size());
    EXPECT_EQ("", requests[0].parts[2].fileName);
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
    TestSupport::TestThread server([&] { firstBytes = listener.FirstBytes(2, 20000); });

    const UploadRun run = Upload("https://" + listener.Address() + ":8443/upload", L"", 5);
    server.Join();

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

// --- a server that fails in every way the upload can meet

// A server that ends the connection part-way through the body, by a reset or in order,
// after a number of body bytes: before any, in the first part, or in the dump.
TEST_F(UploadErrorReportTest, AConnectionResetOrClosedAfterSomeBodyBytesIsAFailure)
{
    struct Case {
        const char* name;
        long long resetAfterBytes;
        long long closeAfterBytes;
    };
    const Case cases[] = {
        {"reset before the body", 0, -1},  {"reset in the first part", 60, -1},  {"reset in the dump", 12000, -1},
        {"closed before the body", -1, 0}, {"closed in the first part", -1, 60}, {"closed in the dump", -1, 12000},
    };
    const std::wstring dump = MakeDump(L"broken.dmp", 20000);
    for (const Case& c : cases) {
        ErrorServerSettings settings;
        settings.dropAfterBytes = c.resetAfterBytes;
        settings.closeAfterBytes = c.closeAfterBytes;
        ErrorServer server(settings);

        const UploadRun run = Upload(server.Url(), dump);

        const std::wstring text = FailureText(run);
        EXPECT_EQ(0u, text.find(FailedStepPrefix(dump, L""))) << c.name << ": " << Util::WideToUtf8(text);
        const ReceivedRequest request = server.WaitForRequests(1)[0];
        EXPECT_FALSE(request.complete) << c.name;
        EXPECT_EQ(static_cast<unsigned long long>(std::max(c.resetAfterBytes, c.closeAfterBytes)), request.bytesRead)
            << c.name;
    }
}

ErrorServerSettings SlowHeaders()
{
    ErrorServerSettings settings;
    settings.slowHeadersSeconds = 1;
    settings.replyBody = kMarker + "Slow but there";
    return settings;
}

ErrorServerSettings HugeReply()
{
    ErrorServerSettings settings;
    settings.replyBytes = 5000000;
    return settings;
}

ErrorServerSettings EndlessReply()
{
    ErrorServerSettings settings;
    settings.endlessReply = true;
    return settings;
}

// Replies that take long to begin, are huge or never end: the upload still ends, and the
// worker holds no more of a reply than a prompt can be. (WinINet under Wine reads the rest
// of a reply of known length when its handle closes, so the huge reply is kept to a few
// megabytes.)
TEST_F(UploadErrorReportTest, ASlowAHugeOrAnEndlessReplyStillEndsInASuccess)
{
    struct Case {
        const char* name;
        ErrorServerSettings settings;
        std::wstring prompt;
    };
    const Case cases[] = {
        {"slow headers", SlowHeaders(), L"Slow but there"},
        {"huge reply beginning with the marker", HugeReply(), L""},
        {"endless reply beginning with the marker", EndlessReply(), L""},
    };
    constexpr SIZE_T kAllowedGrowth = 2 * 1024 * 1024;
    const std::wstring dump = MakeDump(L"reply.dmp", 1000);
    {
        // The first upload of the process loads what every upload needs.
        ErrorServer plain;
        ASSERT_TRUE(Upload(plain.Url(), dump).sent);
    }
    for (const Case& c : cases) {
        ErrorServer server(c.settings);
        const SIZE_T peakBefore = PeakWorkingSet();

        const UploadRun run = Upload(server.Url(), dump);

        EXPECT_TRUE(run.sent) << c.name;
        EXPECT_EQ(c.prompt, run.prompt) << c.name;
        EXPECT_TRUE(run.boxes.empty()) << c.name << ": " << testing::PrintToString(run.boxes);
        const SIZE_T peakAfter = PeakWorkingSet();
        EXPECT_LE(peakAfter - peakBefore, kAllowedGrowth)
            << c.name << ": peak working set " << peakBefore << " -> " << peakAfter;
    }
}

// While the upload waits for the server's answer the bar stands at 95; Cancel still ends
// the dialog at once, and the worker, once the answer comes, ends quietly.
TEST_F(UploadErrorReportTest, TheUserCanCancelWhileTheServerIsSlowToAnswer)
{
    ErrorServerSettings settings = SlowHeaders();
    settings.slowHeadersSeconds = 20;
    ErrorServer server(settings);

    const UploadRun run = Upload(server.Url(), MakeDump(L"slow.dmp", 1000), 95);

    EXPECT_FALSE(run.sent);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(95, run.positions.back());
    EXPECT_TRUE(run.boxes.empty()) << testing::PrintToString(run.boxes);
}

// Once the server has answered, it has stored the report: a Cancel pressed after that must
// leave the report sent, or the next error dialog of the process would send it again. The
// bar stands at 95 from just before the answer; the user presses Cancel once it has stood
// there far longer than the server takes to answer. While the reply's body is still on its
// way the dialog is open and takes that Cancel; it does not stay open for the request's
// close, which under Wine first reads out the rest of a long reply (here about 10 s).
TEST_F(UploadErrorReportTest, ACancelPressedAfterTheServerAnsweredLeavesTheReportSent)
{
    ErrorServerSettings lateBody;
    lateBody.replyBody = kMarker + "Stored";
    lateBody.replyDelaySeconds = 30;
    ErrorServerSettings longReply;
    longReply.replyBytes = 100000000;
    struct Case {
        const char* name;
        ErrorServerSettings settings;
        bool dialogOpenAtTheCancel;
    };
    const Case cases[] = {
        {"the reply's body comes 30 s after its head", lateBody, true},
        {"a reply of 100 MB, left to the close to read out", longReply, false},
    };
    const std::wstring dump = MakeDump(L"late-cancel.dmp", 1000);
    m_cancelAfterMs = 5000;
    for (const Case& c : cases) {
        ErrorServer server(c.settings);

        const UploadRun run = Upload(server.Url(), dump, 95);

        EXPECT_TRUE(run.sent) << c.name;
        EXPECT_FALSE(run.cancelled) << c.name;
        EXPECT_EQ(c.dialogOpenAtTheCancel, run.pressedCancel) << c.name;
        EXPECT_TRUE(run.boxes.empty()) << c.name << ": " << testing::PrintToString(run.boxes);
        EXPECT_EQ(1u, server.StoredReportCount()) << c.name;
    }
}

// Every upload, sent or failed, gives back the handles and the memory it took. Measured
// after two warm-up uploads (one of each kind), since the system's libraries allocate on
// first use; the tolerance is for what they still allocate lazily.
TEST_F(UploadErrorReportTest, FiftyUploadsLeaveTheHandleCountAndPrivateBytesWhereTheyWere)
{
    constexpr int kUploads = 50;
    constexpr DWORD kHandleTolerance = 8;
    constexpr SIZE_T kPrivateBytesTolerance = 1024 * 1024;
    constexpr DWORD kSettleMs = 5000;
    ErrorServer accepting;
    ErrorServerSettings failingSettings;
    failingSettings.status = 500;
    ErrorServer failing(failingSettings);
    const std::wstring dump = MakeDump(L"repeated.dmp", 1000);
    auto uploadNumber = [&](int i) {
        const UploadRun run = Upload(i % 2 == 0 ? accepting.Url() : failing.Url(), dump);
        EXPECT_EQ(i % 2 == 0, run.sent) << "upload " << i;
        EXPECT_EQ(i % 2 == 0 ? 0u : 1u, run.boxes.size()) << "upload " << i;
    };
    uploadNumber(0);
    uploadNumber(1);
    // The workers end on their own after their dialogs: give their threads time to go.
    ::Sleep(500);
    const ProcessHoldings before = CurrentHoldings();

    for (int i = 0; i < kUploads; ++i)
        uploadNumber(i);

    ProcessHoldings after = CurrentHoldings();
    for (const ULONGLONG deadline = ::GetTickCount64() + kSettleMs;
         !WithinTolerance(before, after, kHandleTolerance, kPrivateBytesTolerance) && ::GetTickCount64() < deadline;
         after = CurrentHoldings())
        ::Sleep(100);
    EXPECT_TRUE(WithinTolerance(before, after, kHandleTolerance, kPrivateBytesTolerance))
        << "before: " << before << "\nafter:  " << after;
    std::cout << "before: " << before << "\nafter:  " << after << std::endl;
}

}  // namespace
