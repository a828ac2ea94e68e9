// Row upload: a 100,000,000-byte dump sent through UploadErrorReport (worker thread, progress
// dialog) to the error server at <url>, against a bare WinINet loop that posts the same
// body in the same 4000-byte writes to the same server.
//   upload_bench time <url> <samples>     alternating uploads: "measure upload upload-100MB/..."
//   upload_bench memory <url>             the uploading process's peak working set growth
//                                         over one upload: "figure upload peak-working-set-growth/..."
//   upload_bench body <folder>            writes the same request body (body.bin) and its
//                                         Content-Type header value (content-type.txt), for curl
#include "base/TextConversion.h"
#include "harness/BenchHarness.h"
#include "harness/BenchmarkOptions.h"
#include "identity/ReportContext.h"
#include "reporting/ErrorServerAddress.h"
#include "reporting/InternetHandle.h"
#include "reporting/InternetTransfer.h"
#include "reporting/UploadErrorReport.h"
#include "reporting/UploadRequestBody.h"

#include <windows.h>
#include <psapi.h>
#include <wininet.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDumpBytes = 100000000;
constexpr DWORD kChunkBytes = 4000;
const wchar_t kDetails[] = L"Access violation\r\nat 0x1234 in the benchmark";
const wchar_t kEmail[] = L"bench@example.com";

std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// A dump of `bytes` bytes of a repeating pattern; removed when the object goes.
class DumpFile {
public:
    DumpFile(const wchar_t* name, DWORD bytes) : m_path(TempPath(name))
    {
        std::ofstream out(m_path.c_str(), std::ios::binary | std::ios::trunc);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 31 + 7);
        for (DWORD left = bytes; left > 0;) {
            const DWORD piece = std::min<DWORD>(left, static_cast<DWORD>(block.size()));
            out.write(block.data(), piece);
            left -= piece;
        }
        if (!out)
            Bench::Fail("cannot write the dump");
    }
    ~DumpFile() { ::DeleteFileW(m_path.c_str()); }
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

struct RequestBody {
    std::string head;
    std::string tail;
    std::wstring contentTypeHeader;
};

// The body the framework sends for this dump, built by its own pure functions.
RequestBody BodyFor(const std::wstring& dumpPath)
{
    const std::vector<VtUI::FormField> fields = VtUI::BuildFormFields(kEmail, kDetails, nullptr);
    const std::string fileName = Util::WideToUtf8(dumpPath);
    const std::string boundary = VtUI::ChooseBoundary(fields, fileName);
    return {VtUI::BuildBodyHead(boundary, fields, fileName), VtUI::BuildBodyTail(boundary),
            VtUI::BuildContentTypeHeader(boundary)};
}

void UploadThroughFramework(const std::wstring& dumpPath)
{
    bool cancelled = false;
    std::wstring prompt;
    if (!VtUI::UploadErrorReport(dumpPath, kDetails, kEmail, nullptr, cancelled, prompt))
        Bench::Fail("UploadErrorReport did not send the report");
}

void Check(BOOL succeeded, const char* what)
{
    if (!succeeded)
        Bench::Fail(std::string(what) + " failed, error " + std::to_string(::GetLastError()));
}

HINTERNET Opened(HINTERNET handle, const char* what)
{
    Check(handle != nullptr, what);
    return handle;
}

// The bare loop: the same body, the same 4000-byte writes of the dump, no progress.
void UploadThroughBareLoop(const std::wstring& host, const std::wstring& path, const std::wstring& dumpPath)
{
    const RequestBody body = BodyFor(dumpPath);
    const HANDLE file =
        ::CreateFileW(dumpPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Bench::Fail("cannot open the dump");
    const DWORD size = ::GetFileSize(file, nullptr);
    {
        const VtUI::AutoCloseInternetHandle session(
            Opened(::InternetOpenW(L"bench", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0), "InternetOpen"));
        const VtUI::AutoCloseInternetHandle connection(
            Opened(::InternetConnectW(session.Get(), host.c_str(), 80, L"", nullptr, INTERNET_SERVICE_HTTP, 0, 0),
                   "InternetConnect"));
        const VtUI::AutoCloseInternetHandle request(
            Opened(::HttpOpenRequestW(connection.Get(), L"POST", path.c_str(), nullptr, nullptr, nullptr, 0, 0),
                   "HttpOpenRequest"));
        Check(::HttpAddRequestHeadersW(request.Get(), body.contentTypeHeader.c_str(), static_cast<DWORD>(-1),
                                       HTTP_ADDREQ_FLAG_ADD),
              "HttpAddRequestHeaders");
        INTERNET_BUFFERSW buffers = {};
        buffers.dwStructSize = sizeof(buffers);
        buffers.dwBufferTotal = static_cast<DWORD>(body.head.size() + size + body.tail.size());
        Check(::HttpSendRequestExW(request.Get(), &buffers, nullptr, HSR_INITIATE | HSR_SYNC, 0),
              "HttpSendRequestEx");
        VtUI::WriteAll(request.Get(), body.head.data(), body.head.size());
        char chunk[kChunkBytes];
        for (DWORD sent = 0; sent < size;) {
            const DWORD length = std::min(kChunkBytes, size - sent);
            DWORD read = 0;
            Check(::ReadFile(file, chunk, length, &read, nullptr) && read == length, "ReadFile");
            VtUI::WriteAll(request.Get(), chunk, length);
            sent += length;
        }
        VtUI::WriteAll(request.Get(), body.tail.data(), body.tail.size());
        Check(::HttpEndRequestW(request.Get(), nullptr, HSR_SYNC, 0), "HttpEndRequest");
        DWORD status = 0;
        DWORD statusBytes = sizeof(status);
        Check(::HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusBytes,
                               nullptr) &&
                  status == 200,
              "the upload's status");
    }
    ::CloseHandle(file);
}

std::wstring UrlPart(const std::wstring& url, bool wantHost)
{
    const size_t hostStart = url.find(L"://") + 3;
    const size_t pathStart = url.find(L'/', hostStart);
    return wantHost ? url.substr(hostStart, pathStart - hostStart) : url.substr(pathStart);
}

double PeakWorkingSetMiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

int Usage()
{
    std::fprintf(stderr, "usage: upload_bench time <url> <samples> | memory <url> | body <folder>\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 && argc != 4)
        return Usage();
    const std::wstring mode = argv[1];
    const std::string arch = Bench::ArchitectureName();
    Bench::UseBenchmarkOptions();
    VtUI::BuildReportContext();

    if (mode == L"body" && argc == 3) {
        const DumpFile dump(L"bench-upload.dmp", kDumpBytes);
        const RequestBody body = BodyFor(dump.Path());
        const std::wstring folder = argv[2];
        std::ofstream out((folder + L"\\body.bin").c_str(), std::ios::binary | std::ios::trunc);
        std::ifstream in(dump.Path().c_str(), std::ios::binary);
        out << body.head << in.rdbuf() << body.tail;
        // The header line without its name and line end, as curl's -H wants it after the name.
        std::wstring value = body.contentTypeHeader.substr(body.contentTypeHeader.find(L':') + 1);
        value = value.substr(value.find_first_not_of(L' '));
        value = value.substr(0, value.find_last_not_of(L"\r\n") + 1);
        std::ofstream((folder + L"\\content-type.txt").c_str()) << Util::WideToUtf8(value);
        return out ? 0 : 1;
    }

    const std::wstring url = argv[2];
    VtUI::SetErrorServerUrlForTesting(Util::WideToUtf8(url));
    if (mode == L"time" && argc == 4) {
        const DumpFile dump(L"bench-upload.dmp", kDumpBytes);
        const std::wstring host = UrlPart(url, true);
        const std::wstring path = UrlPart(url, false);
        const int samples = _wtoi(argv[3]);
        const Bench::Comparison comparison = Bench::CompareInterleaved(
            [&] { UploadThroughFramework(dump.Path()); }, [&] { UploadThroughBareLoop(host, path, dump.Path()); },
            static_cast<size_t>(samples), 1);
        Bench::PrintComparison("upload", "upload-100MB/" + arch, comparison, "s", 1);
        // The first upload of each loads WinINet's and the dialog's code and opens the first
        // connection: shown apart from the steady state that the samples measure.
        Bench::PrintFigure("upload", "warm-up-upload/subject", comparison.subjectWarmUp, "s");
        Bench::PrintFigure("upload", "warm-up-upload/baseline", comparison.baselineWarmUp, "s");
        return 0;
    }
    if (mode == L"memory" && argc == 3) {
        // A first, small upload loads WinINet and the dialog's code: not what is measured.
        {
            const DumpFile warmUp(L"bench-warm-up.dmp", 1000000);
            UploadThroughFramework(warmUp.Path());
        }
        const DumpFile dump(L"bench-upload.dmp", kDumpBytes);
        const double before = PeakWorkingSetMiB();
        UploadThroughFramework(dump.Path());
        Bench::PrintFigure("upload", "peak-working-set-growth/" + arch, PeakWorkingSetMiB() - before, "MiB");
        return 0;
    }
    return Usage();
}
