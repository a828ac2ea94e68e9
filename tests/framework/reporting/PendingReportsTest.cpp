// Reports kept after a failed upload and sent later without a window: the store on disk
// (its layout, bounds, ages and access rights), and the helper's send against a local
// error server failing in each way it can. Process-wide behaviour (two helpers at once, a
// writer that dies) runs in child processes.
#include "base/ScopeExit.h"
#include "base/TextConversion.h"
#include "options/AppOptionReadScope.h"
#include "options/AppOptions.h"
#include "platform/FileTimes.h"
#include "platform/PrivateFolder.h"
#include "reporting/ErrorServerAddress.h"
#include "reporting/KeepReportForLater.h"
#include "reporting/PendingReportFields.h"
#include "reporting/PendingReportFolder.h"
#include "reporting/PendingReportOptions.h"
#include "reporting/PendingReportSender.h"
#include "reporting/PendingReportStore.h"
#include "reporting/ReportId.h"
#include "support/error_server/ErrorServer.h"
#include "support/processes/ChildProcess.h"
#include "support/registry_and_files/FileSha256.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/registry_and_files/ScratchRegistryKey.h"
#include "support/wine/UnixPaths.h"
#include "support/wine/Wine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::ErrorServer;
using TestSupport::ErrorServerSettings;
using TestSupport::ReceivedRequest;
using VtUI::FormField;

// Nothing listens there: servers of parallel tests take addresses 127.0.0.N.
const std::string kNoServerUrl = "http://127.0.99.1/upload";
FILETIME DaysFromNow(int days)
{
    const ULONGLONG now = Util::FileTimeUnits(Util::CurrentFileTime());
    const ULONGLONG span = Util::DaysInFileTimeUnits(static_cast<DWORD>(days < 0 ? -days : days));
    const ULONGLONG shifted = days < 0 ? now - span : now + span;
    return {static_cast<DWORD>(shifted), static_cast<DWORD>(shifted >> 32)};
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> Names(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry = {};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

class PendingReports : public testing::Test {
protected:
    PendingReports()
    {
        Cmn::AppOptions::Initialize(m_options.Path());
        VtUI::SetPendingReportsFolderForTesting(m_storeFolder);
    }

    ~PendingReports() override
    {
        VtUI::SetPendingReportsFolderForTesting(L"");
        VtUI::SetErrorServerUrlForTesting(m_defaultUrl);
    }

    // A dump of `size` bytes that differ from every other dump of the test.
    std::wstring MakeDump(std::size_t size)
    {
        const std::wstring name = L"dump-" + std::to_wstring(++m_dumps) + L".dmp";
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + m_dumps) % 251);
        return m_scratch.WriteFile(name, bytes);
    }

    static std::vector<FormField> Fields(const std::string& message)
    {
        return {{"Email", "me@example.org"}, {"ErrorMessage", message}, {"OS", "Windows 10\r\nPro"}};
    }

    bool Keep(const std::string& message, std::size_t dumpSize = 1000, const FILETIME& when = Util::CurrentFileTime())
    {
        return m_store.Keep(Fields(message), dumpSize == 0 ? L"" : MakeDump(dumpSize), VtUI::NewReportId(),
                            VtUI::ReadPendingReportLimits(), when);
    }

    // The error messages of the kept reports, oldest first.
    std::vector<std::string> KeptMessages() const
    {
        std::vector<std::string> messages;
        for (const std::wstring& folder : m_store.ReportFolders()) {
            std::optional<VtUI::PendingReportFolder> report = VtUI::PendingReportFolder::Own(folder);
            if (!report) {
                ADD_FAILURE() << "a report is owned by someone else";
                continue;
            }
            messages.push_back(report->Fields().at(1).value);
        }
        return messages;
    }

    DWORD FailedAttemptsOfOnlyReport() const
    {
        const std::vector<std::wstring> folders = m_store.ReportFolders();
        if (folders.size() != 1) {
            ADD_FAILURE() << folders.size() << " reports kept instead of one";
            return 0;
        }
        return VtUI::PendingReportFolder::Own(folders[0])->FailedAttempts();
    }

    void SendAtLogon(const std::string& url) const
    {
        VtUI::SetErrorServerUrlForTesting(url);
        VtUI::SendStoreReportsOnThisThread(m_store);
    }

    void SetOption(const wchar_t* name, DWORD value) const { m_options.WriteDWORD(name, value); }

    TestSupport::ScratchRegistryKey m_options{HKEY_CURRENT_USER,
                                              TestSupport::PerProcessName(L"Software\\VantrelTests\\PendingReports")};
    TestSupport::ScratchFolder m_scratch{L"PendingReports"};
    // Its parents do not exist yet: keeping a report makes them.
    const std::wstring m_storeFolder = m_scratch.File(L"Maker\\Product\\Pending Reports");
    const VtUI::PendingReportStore m_store{m_storeFolder};
    const std::string m_defaultUrl = VtUI::GetErrorServerUrl();
    int m_dumps = 0;
};

// --- the fields file

TEST(PendingReportFields, ValuesOfAnyBytesComeBackAsTheyWere)
{
    const std::vector<FormField> fields = {
        {"Email", ""},
        {"ErrorMessage", "line one\r\nline two\n\ttabbed\n"},
        {"CommandLine", std::string("\"x.exe\" \xC3\xA9\0zero", 17)},
        {"Digits", "12\n34"},
    };
    const std::vector<FormField> back = VtUI::ParseFields(VtUI::SerialiseFields(fields));
    ASSERT_EQ(fields.size(), back.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, back[i].name) << i;
        EXPECT_EQ(fields[i].value, back[i].value) << i;
    }
}

TEST(PendingReportFields, CutOrAlteredBytesAreRefused)
{
    const std::string whole = VtUI::SerialiseFields({{"Email", "a@b"}, {"ErrorMessage", "text"}});
    const std::string damaged[] = {
        whole.substr(0, whole.size() - 1),  // the last line feed gone
        whole.substr(0, whole.size() - 3),  // the value cut short
        "Email\t99\na@b\n",                 // a length beyond the end
        "Email\tx\na@b\n",                  // a length that is no number
        "Email 3\na@b\n",                   // no tab
        "Email\t3\na@bc",                   // no line feed after the value
        "Email\t4294967299\na@b\n",         // a length that a 32-bit size wraps to 3
    };
    for (const std::string& bytes : damaged)
        EXPECT_THROW(VtUI::ParseFields(bytes), std::runtime_error) << bytes;
}

// --- the helper at logon

// Each way a server can answer or fail: a report the server took or refused for good goes;
// one that met a redirect, a server error, a broken connection or no server at all stays
// with one failed send counted.
TEST_F(PendingReports, EachKindOfFailureKeepsOrDropsTheReport)
{
    struct Case {
        const char* name;
        ErrorServerSettings settings;
        bool useServer;
        bool kept;
    };
    ErrorServerSettings status302;
    status302.status = 302;
    ErrorServerSettings status307;
    status307.status = 307;
    status307.location = "http://127.0.0.1/elsewhere";
    ErrorServerSettings status404;
    status404.status = 404;
    ErrorServerSettings status500;
    status500.status = 500;
    ErrorServerSettings dropped;
    dropped.dropAfterBytes = 500;
    ErrorServerSettings unanswered;
    unanswered.answer = false;
    const Case cases[] = {
        {"200", {}, true, false},
        {"302: not followed", status302, true, true},
        {"307 with a Location: not followed", status307, true, true},
        {"404: never taken", status404, true, false},
        {"500", status500, true, true},
        {"connection reset in the body", dropped, true, true},
        {"no answer", unanswered, true, true},
        {"no server", {}, false, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Keep(c.name, 5000)) << c.name;
        std::unique_ptr<ErrorServer> server;
        if (c.useServer)
            server = std::make_unique<ErrorServer>(c.settings);

        SendAtLogon(server ? server->Url() : kNoServerUrl);

        if (c.kept) {
            EXPECT_EQ(std::vector<std::string>{c.name}, KeptMessages()) << c.name;
            EXPECT_EQ(1u, FailedAttemptsOfOnlyReport()) << c.name;
            m_store.RemoveAll();
        } else {
            EXPECT_FALSE(Exists(m_storeFolder)) << c.name << ": the store is left empty, and goes";
        }
        if (server) {
            EXPECT_EQ(1u, server->WaitForRequests(1).size()) << c.name;
        }
    }
}

// What arrives later is what would have arrived at first: the same fields in their order,
// the dump's bytes, and the dump's original path as its file name.
TEST_F(PendingReports, AReportSentLaterCarriesItsFieldsAndItsDumpAsTheyWere)
{
    const std::wstring dump = MakeDump(12345);
    ASSERT_TRUE(m_store.Keep(Fields("kept"), dump, VtUI::NewReportId(), VtUI::ReadPendingReportLimits(),
                             Util::CurrentFileTime()));
    ErrorServer server;

    SendAtLogon(server.Url());

    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    ASSERT_TRUE(requests[0].complete);
    ASSERT_EQ(4u, requests[0].parts.size());
    const std::vector<FormField> fields = Fields("kept");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, requests[0].parts[i].name);
        EXPECT_EQ(fields[i].value, requests[0].parts[i].value);
    }
    EXPECT_EQ("F1", requests[0].parts[3].name);
    EXPECT_EQ(Util::WideToUtf8(dump), requests[0].parts[3].fileName);
    EXPECT_EQ(12345u, requests[0].parts[3].size);
    EXPECT_EQ(TestSupport::Sha256Hex(dump), requests[0].parts[3].sha256);
}

// The network is still down: the first failure ends the logon's sending, and the report
// that failed five logons in a row goes.
TEST_F(PendingReports, SendingStopsAtTheFirstFailureAndAReportGoesAfterFiveFailedLogons)
{
    ASSERT_TRUE(Keep("first"));
    ASSERT_TRUE(Keep("second", 0));
    ErrorServerSettings settings;
    settings.status = 500;
    ErrorServer server(settings);

    for (DWORD logon = 1; logon < VtUI::kMostFailedSends; ++logon) {
        SendAtLogon(server.Url());
        EXPECT_EQ((std::vector<std::string>{"first", "second"}), KeptMessages()) << logon;
        EXPECT_EQ(logon, server.WaitForRequests(logon).size()) << "one request per logon";
    }
    SendAtLogon(server.Url());

    EXPECT_EQ(std::vector<std::string>{"second"}, KeptMessages());
    EXPECT_EQ(0u, FailedAttemptsOfOnlyReport()) << "never tried";
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(VtUI::kMostFailedSends);
    for (const ReceivedRequest& request : requests)
        EXPECT_EQ("first", request.parts.at(1).value);
}

// A try that cannot be counted (here the count's file is held open by another process; a
// full disk does the same) is made all the same: the oldest report does not hold itself
// and the ones after it back.
TEST_F(PendingReports, AReportWhoseTryCannotBeCountedIsSentAndSoAreTheOnesAfterIt)
{
    ASSERT_TRUE(Keep("first"));
    ASSERT_TRUE(Keep("second", 0));
    const std::wstring attempts = m_store.ReportFolders().at(0) + L"\\attempts";
    ErrorServer server;
    {
        const Util::AutoCloseFileHandle heldOpen(
            ::CreateFileW(attempts.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(heldOpen.IsValid()) << ::GetLastError();
        SendAtLogon(server.Url());
    }

    const std::vector<ReceivedRequest> requests = server.WaitForRequests(2);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("first", requests[0].parts.at(1).value);
    EXPECT_EQ("second", requests[1].parts.at(1).value);
}

// Every try of a report carries the id it was kept with. A report kept before reports had
// ids, or with a damaged one (which could carry a line break into the request's head), gets
// a new one at its first try and keeps it for the next.
TEST_F(PendingReports, EveryTryOfAReportCarriesTheSameId)
{
    struct Case {
        const char* name;
        std::string keptId;  // empty: none kept
        std::string idFile;  // written over the kept id file when not empty
        bool sameAsKept;
    };
    const std::string id = VtUI::NewReportId();
    const Case cases[] = {
        {"kept with an id", id, "", true},
        {"kept without one", "", "", false},
        {"damaged", id, id.substr(0, 20) + "\r\nX-Evil: 1", false},
    };
    ErrorServerSettings settings;
    settings.status = 500;
    ErrorServer server(settings);
    std::size_t requests = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(m_store.Keep(Fields(c.name), MakeDump(100), c.keptId, VtUI::ReadPendingReportLimits(),
                                 Util::CurrentFileTime()))
            << c.name;
        if (!c.idFile.empty())
            m_scratch.WriteFile(m_store.ReportFolders().at(0).substr(m_scratch.Path().size() + 1) + L"\\id",
                                c.idFile);

        SendAtLogon(server.Url());
        SendAtLogon(server.Url());

        requests += 2;
        const std::vector<ReceivedRequest> received = server.WaitForRequests(requests);
        const std::string first = received[requests - 2].idempotencyKey;
        EXPECT_TRUE(VtUI::IsReportId(first)) << c.name << ": " << first;
        EXPECT_EQ(first, received[requests - 1].idempotencyKey) << c.name;
        EXPECT_EQ(c.sameAsKept, first == id) << c.name;
        m_store.RemoveAll();
    }
}

TEST_F(PendingReports, ReportsOlderThanTheAgeLimitAreDroppedUnsent)
{
    struct Case {
        const char* name;
        DWORD maxAgeDays;  // 0: the option is not set
        int keptDaysAgo;
        bool sent;
    };
    const Case cases[] = {
        {"29 days old, default limit", 0, 29, true},
        {"31 days old, default limit", 0, 31, false},
        {"3 days old, a limit of 2 days", 2, 3, false},
        {"1 day old, a limit of 2 days", 2, 1, true},
        // Days times a day beyond 64 bits: the limit saturates instead of wrapping to hours.
        {"2 days old, a limit of 21,350,399 days", 21350399, 2, true},
        {"2 days old, the largest limit", 0xFFFFFFFF, 2, true},
    };
    for (const Case& c : cases) {
        if (c.maxAgeDays != 0)
            SetOption(L"PendingReportsMaxAgeDays", c.maxAgeDays);
        ASSERT_TRUE(Keep(c.name, 1000, DaysFromNow(-c.keptDaysAgo))) << c.name;
        ErrorServer server;

        SendAtLogon(server.Url());

        EXPECT_EQ(c.sent ? 1u : 0u, server.StoredReportCount()) << c.name;
        EXPECT_FALSE(Exists(m_storeFolder)) << c.name;
    }
}

// --- the bounds when a report is kept

TEST_F(PendingReports, TheLimitsDefaultToFiveReports200MegabytesAnd30Days)
{
    const VtUI::PendingReportLimits limits = VtUI::ReadPendingReportLimits();
    EXPECT_EQ(5u, limits.maxReports);
    EXPECT_EQ(200ull * 1024 * 1024, limits.maxBytes);
    EXPECT_EQ(30u, limits.maxAgeDays);
}

TEST_F(PendingReports, KeepingBeyondTheCountDropsTheOldest)
{
    for (const char* message : {"1", "2", "3", "4", "5", "6", "7"})
        ASSERT_TRUE(Keep(message));
    EXPECT_EQ((std::vector<std::string>{"3", "4", "5", "6", "7"}), KeptMessages());

    SetOption(L"PendingReportsMaxCount", 2);
    ASSERT_TRUE(Keep("8"));
    EXPECT_EQ((std::vector<std::string>{"7", "8"}), KeptMessages());
}

// With a limit of 1 MB (1,048,576 bytes): dumps of 400,000 bytes fit two at a time; a
// report alone over the limit is not kept and pushes nothing out.
TEST_F(PendingReports, KeepingBeyondTheBytesDropsTheOldestAndAReportOverTheLimitIsNotKept)
{
    SetOption(L"PendingReportsMaxMegabytes", 1);
    for (const char* message : {"1", "2", "3"})
        ASSERT_TRUE(Keep(message, 400000));
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), KeptMessages());

    EXPECT_FALSE(Keep("too large", 1048577));
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), KeptMessages());
    EXPECT_TRUE(Keep("small", 0));
    EXPECT_EQ((std::vector<std::string>{"2", "3", "small"}), KeptMessages());
}

// Keep answers true, so that the failure box says the report was saved, only when the new
// report is in the store after the bounds were applied; when it cannot stay, nothing older
// is pushed out for it.
TEST_F(PendingReports, KeepSaysKeptOnlyWhenTheNewReportIsInTheStoreAfterTheBounds)
{
    struct Case {
        const char* name;
        DWORD maxMegabytes;
        int earlierReports;
        int earlierDaysAhead;  // when the earlier ones were kept, from now
        std::size_t dumpSize;  // 0: no dump
        bool kept;
        std::vector<std::string> afterwards;
    };
    const Case cases[] = {
        {"no megabytes allowed, no dump", 0, 0, 0, 0, false, {}},
        // The dump alone fits exactly; with the fields beside it the report does not.
        {"the dump fills the limit, the fields overflow it", 1, 1, 0, 1048576, false, {"earlier 1"}},
        // A clock that ran ahead named the earlier reports after the new one: the earlier
        // ones are older all the same, and the first of them goes.
        {"five earlier reports from a clock a day ahead",
         200,
         5,
         1,
         1000,
         true,
         {"new", "earlier 2", "earlier 3", "earlier 4", "earlier 5"}},
    };
    for (const Case& c : cases) {
        SetOption(L"PendingReportsMaxMegabytes", 200);
        for (int i = 1; i <= c.earlierReports; ++i)
            ASSERT_TRUE(Keep("earlier " + std::to_string(i), 100, DaysFromNow(c.earlierDaysAhead))) << c.name;
        SetOption(L"PendingReportsMaxMegabytes", c.maxMegabytes);

        EXPECT_EQ(c.kept, Keep("new", c.dumpSize)) << c.name;

        EXPECT_EQ(c.afterwards, KeptMessages()) << c.name;
        if (c.afterwards.empty()) {
            EXPECT_FALSE(Exists(m_storeFolder)) << c.name << ": nothing left behind";
        }
        m_store.RemoveAll();
    }
}

// --- the store's folder

// "<type> <SID> <mask> <flags>" per entry, for a failure's message.
std::string DescribeDacl(PACL dacl)
{
    std::string text;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        wchar_t* sidText = nullptr;
        ::ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &sidText);
        text += std::to_string(allowed->Header.AceType) + " " + (sidText ? Util::WideToUtf8(sidText) : "?") + " " +
                std::to_string(allowed->Mask) + " " + std::to_string(allowed->Header.AceFlags) + "\n";
        ::LocalFree(sidText);
    }
    return text;
}

// Two entries, each allowing full control and passed on to what is inside: one for the
// user, one for SYSTEM.
void ExpectUserAndSystemOnly(PACL dacl)
{
    ASSERT_NE(nullptr, dacl);
    ASSERT_EQ(2u, dacl->AceCount) << DescribeDacl(dacl);

    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<BYTE> userRecord(256);
    DWORD size = 0;
    ASSERT_TRUE(::GetTokenInformation(token, TokenUser, userRecord.data(), 256, &size));
    ::CloseHandle(token);
    const PSID user = reinterpret_cast<TOKEN_USER*>(userRecord.data())->User.Sid;
    std::vector<BYTE> system(SECURITY_MAX_SID_SIZE);
    size = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &size));

    bool userSeen = false;
    bool systemSeen = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &entry));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        ASSERT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
        EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), allowed->Mask & FILE_ALL_ACCESS);
        EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                  allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE));
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        userSeen = userSeen || ::EqualSid(sid, user);
        systemSeen = systemSeen || ::EqualSid(sid, system.data());
    }
    EXPECT_TRUE(userSeen) << DescribeDacl(dacl);
    EXPECT_TRUE(systemSeen) << DescribeDacl(dacl);
}

// The DACL the store's folder is made with, and then the one read back from the folder: a
// protected DACL (nothing inherited from the parent) of those two entries; the report
// folders inside carry the same two.
TEST_F(PendingReports, OnlyTheUserAndSystemMayOpenTheStoreFolder)
{
    std::vector<BYTE> acl = Util::PrivateFolderAcl();
    ExpectUserAndSystemOnly(reinterpret_cast<PACL>(acl.data()));
    ASSERT_TRUE(Keep("private"));
    if (TestSupport::RunningUnderWine())
        GTEST_SKIP() << TestSupport::kWineFileDaclGap;

    for (const std::wstring& folder : {m_storeFolder, m_store.ReportFolders().at(0)}) {
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                                         nullptr, nullptr, &dacl, nullptr, &descriptor));
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        EXPECT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
        if (folder == m_storeFolder) {
            EXPECT_TRUE(control & SE_DACL_PROTECTED) << "the parent's entries are not taken";
        }
        ExpectUserAndSystemOnly(dacl);
        ::LocalFree(descriptor);
    }
}

// In an AppContainer the store's folder lets the container in as well: without an entry
// for its SID the container's own process could not open the folder it made.
TEST_F(PendingReports, InAnAppContainerTheStoreFolderAlsoLetsTheContainerIn)
{
    PSID container = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(L"S-1-15-2-1-2-3-4-5-6-7", &container));
    const auto* first = static_cast<const BYTE*>(container);
    const std::vector<BYTE> containerSid(first, first + ::GetLengthSid(container));
    ::LocalFree(container);

    std::vector<BYTE> acl = Util::PrivateFolderAcl(containerSid);

    const auto dacl = reinterpret_cast<PACL>(acl.data());
    ASSERT_EQ(3u, dacl->AceCount) << DescribeDacl(dacl);
    void* entry = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 2, &entry));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), allowed->Mask & FILE_ALL_ACCESS);
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, allowed->Header.AceFlags);
    EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&allowed->SidStart), const_cast<BYTE*>(containerSid.data())));
}

// --- sending later turned off

// SendReportsLater off, and the error dialog's consent taken back (SendError, the box
// "Tell ..." unticked), each stop what was kept from being sent: it is deleted the next time
// the store is looked at, by a failed upload or by the helper at logon.
TEST_F(PendingReports, WithSendingLaterOffOrConsentTakenBackNothingIsKeptAndTheStoreIsEmptiedUnsent)
{
    for (const wchar_t* option : {L"SendReportsLater", L"SendError"}) {
        const std::string name = Util::WideToUtf8(option);
        ASSERT_TRUE(Keep("one")) << name;
        ASSERT_TRUE(Keep("two")) << name;
        SetOption(option, 0);

        EXPECT_FALSE(VtUI::KeepReportForLater(Fields("three"), MakeDump(100), VtUI::NewReportId())) << name;
        EXPECT_FALSE(Exists(m_storeFolder)) << name << ": emptied when the failed upload looked at it";

        SetOption(option, 1);
        ASSERT_TRUE(Keep("four")) << name;
        SetOption(option, 0);
        ErrorServer server;
        SendAtLogon(server.Url());
        EXPECT_FALSE(Exists(m_storeFolder)) << name << ": emptied when the helper looked at it";
        EXPECT_EQ(0u, server.StoredReportCount()) << name;
        SetOption(option, 1);
    }
}

// --- a damaged store

// Writes `bytes` over the file `name` of the only kept report.
void Overwrite(const VtUI::PendingReportStore& store, const wchar_t* name, const std::string& bytes)
{
    const std::vector<std::wstring> folders = store.ReportFolders();
    ASSERT_EQ(1u, folders.size());
    const std::wstring path = folders[0] + L"\\" + name;
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

// A name the request's head would carry between quotes, with a quote or a line break in
// it, would let the store's files write the head: such a report is damaged, never reaches
// the server, and is removed like an unreadable one.
TEST_F(PendingReports, AReportWithANameTheRequestCannotCarryIsNeverSentAndIsRemoved)
{
    struct Case {
        const char* name;
        const wchar_t* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"a quote in the dump's name", L"dump-name", "C:\\dumps\\x\".dmp"},
        {"a line break in the dump's name", L"dump-name", "x.dmp\r\nContent-Type: text/html"},
        {"a quote in a field's name", L"fields", VtUI::SerialiseFields({{"Email\"; x=\"", "a@b"}})},
        {"a carriage return in a field's name", L"fields", VtUI::SerialiseFields({{"Email\r", "a@b"}})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Keep(c.name)) << c.name;
        Overwrite(m_store, c.file, c.bytes);
        ErrorServer server;

        SendAtLogon(server.Url());

        EXPECT_THROW(server.WaitForRequests(1, 1000), std::runtime_error) << c.name << ": nothing sent";
        EXPECT_FALSE(Exists(m_storeFolder)) << c.name;
    }
}

// --- links out of the store

// A report folder in the store that is a link to a folder elsewhere holding a report: the
// helper neither sends it nor deletes anything of it, and trimming leaves it too. Under
// Wine a Unix symbolic link to a folder shows as a reparse point, as a link does on Windows.
TEST_F(PendingReports, AReportFolderThatIsALinkIsNeitherSentNorEmptied)
{
    ASSERT_TRUE(Keep("outside"));
    const TestSupport::ScratchFolder elsewhere(L"PendingReportsElsewhere");
    const std::wstring outside = elsewhere.File(L"report");
    ASSERT_TRUE(::MoveFileExW(m_store.ReportFolders().at(0).c_str(), outside.c_str(), MOVEFILE_COPY_ALLOWED));
    const std::vector<std::wstring> outsideFiles = Names(outside);
    ASSERT_THAT(outsideFiles, testing::Contains(L"fields"));
    const std::wstring link = m_storeFolder + L"\\01D0000000000000-00000001-1";
    TestSupport::MakeUnixSymbolicLink(outside, link);
    // The store leaves the link; without it the fixture's folder, and the next run, are clean.
    const Util::ScopeExit removeLink([&] {
        try {
            TestSupport::RemoveUnixSymbolicLink(link);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    });
    ASSERT_TRUE(::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    ErrorServer server;

    SendAtLogon(server.Url());
    SetOption(L"PendingReportsMaxCount", 1);
    ASSERT_TRUE(Keep("later"));
    ASSERT_TRUE(Keep("latest"));
    m_store.RemoveAll();

    EXPECT_THROW(server.WaitForRequests(1, 1000), std::runtime_error) << "nothing sent";
    EXPECT_EQ(outsideFiles, Names(outside)) << "nothing deleted through the link";
    EXPECT_TRUE(Exists(link)) << "the link is left as it is";
}

// A file of a report that is a link (here the dump, to a file outside the store) makes the
// report damaged: it is not sent, and neither the link nor what it points to is deleted.
// Under Wine a Unix symbolic link to a file looks like the file itself, so only Windows,
// where the link is a reparse point, can show this.
TEST_F(PendingReports, AReportWhoseDumpIsALinkIsNeitherSentNorDeleted)
{
    if (TestSupport::RunningUnderWine())
        GTEST_SKIP() << TestSupport::kWineFileLinkGap;
    ASSERT_TRUE(Keep("linked dump"));
    const std::wstring outside = MakeDump(100);
    const std::wstring dump = m_store.ReportFolders().at(0) + L"\\dump";
    ASSERT_TRUE(::DeleteFileW(dump.c_str()));
    if (!::CreateSymbolicLinkW(dump.c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "this account may not make symbolic links: error " << ::GetLastError();
    ErrorServer server;

    SendAtLogon(server.Url());

    EXPECT_THROW(server.WaitForRequests(1, 1000), std::runtime_error) << "nothing sent";
    EXPECT_TRUE(Exists(outside));
    EXPECT_TRUE(Exists(dump));
}

// --- where reports are kept

VtUI::ReportFolderQuery Query(const std::wstring& localAppData, const std::wstring& container)
{
    return {[=] { return localAppData; }, [=] { return container; }};
}

// A process in an AppContainer (an Enhanced Protected Mode tab) may write nothing of the
// user's: it keeps reports in its container's folder; every other process in the user's.
TEST(PendingReportsFolder, IsTheContainersOwnInAnAppContainerAndTheUsersOtherwise)
{
    const std::wstring local = L"C:\\Users\\u\\AppData\\Local";
    const std::wstring container = local + L"\\Packages\\windows_ie_ac_001\\AC";
    const std::wstring below = L"\\Corvane Limited\\Vantrel\\Pending Reports";
    struct Case {
        const char* name;
        std::wstring localAppData;
        std::wstring container;
        std::wstring folder;
    };
    const Case cases[] = {
        {"outside a container", local, L"", local + below},
        {"in a container", local, container, container + below},
        {"in a container, no local application data", L"", container, container + below},
        {"no folder at all", L"", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.folder, VtUI::PendingReportsFolder(Query(c.localAppData, c.container))) << c.name;
}

// The helper at logon, outside any container, looks in the user's store and in the one
// Internet Explorer's tabs keep in their container's folder; it never asks for a container
// of its own.
TEST(PendingReportsFolder, TheHelperSendsFromTheUsersStoreAndFromInternetExplorersContainer)
{
    const std::wstring local = L"C:\\Users\\u\\AppData\\Local";
    const VtUI::ReportFolderQuery query = {[=] { return local; },
                                           []() -> std::wstring { throw std::runtime_error("asked"); }};

    EXPECT_EQ((std::vector<std::wstring>{
                  local + L"\\Corvane Limited\\Vantrel\\Pending Reports",
                  local + L"\\Packages\\windows_ie_ac_001\\AC\\Corvane Limited\\Vantrel\\Pending Reports"}),
              VtUI::PendingReportsFoldersToSend(query));
    EXPECT_TRUE(VtUI::PendingReportsFoldersToSend(Query(L"", L"")).empty());
}

// The start-up reads its options through one open of the key. Someone deletes the key and
// makes it again meanwhile, now with SendReportsLater = 0: the failed upload keeps nothing
// and empties the store.
TEST_F(PendingReports, SendingLaterTurnedOffInAKeyMadeAgainDuringStartUpIsSeen)
{
    ASSERT_TRUE(Keep("earlier"));
    SetOption(L"SendReportsLater", 1);
    const Cmn::AppOptionReadScope startUp;
    ASSERT_TRUE(VtUI::IsSendingLaterOn());
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, m_options.Path().c_str()));
    SetOption(L"SendReportsLater", 0);

    EXPECT_FALSE(VtUI::KeepReportForLater(Fields("later"), MakeDump(100), VtUI::NewReportId()));
    EXPECT_FALSE(Exists(m_storeFolder));
}

// --- processes at once

std::wstring ChildPath()
{
    return TestSupport::SiblingPath(L"pending_reports_child.exe");
}

// A writer killed before its report was complete leaves a "~" folder with the fields and
// the dump in it. While the writer lives its folder stays; once it is dead, the helper
// sends only the complete report and removes the rest.
TEST_F(PendingReports, AHalfWrittenReportOfAKilledWriterIsNeverSentAndIsRemoved)
{
    ASSERT_TRUE(Keep("complete"));
    TestSupport::RunningChild writer(
        TestSupport::ChildScenarioCommandLine(ChildPath(), L"write-and-wait", {m_storeFolder, MakeDump(300000)}),
        ChildPath());
    const ULONGLONG deadline = ::GetTickCount64() + TestSupport::kChildTimeLimitMs;
    while (writer.OutputSoFar().find("written") == std::string::npos && ::GetTickCount64() < deadline)
        ::Sleep(20);
    ASSERT_NE(std::string::npos, writer.OutputSoFar().find("written")) << writer.OutputSoFar();
    const std::vector<std::wstring> names = Names(m_storeFolder);
    ASSERT_EQ(2u, names.size());
    ASSERT_EQ(L'~', names[1][0]) << "the unfinished report sorts after the finished ones";
    const std::wstring unfinished = m_storeFolder + L"\\" + names[1];
    EXPECT_TRUE(Exists(unfinished + L"\\fields"));

    m_store.RemoveUnfinished();
    EXPECT_TRUE(Exists(unfinished + L"\\fields")) << "its writer is alive";

    ASSERT_TRUE(::TerminateProcess(writer.Process(), 9));
    writer.Wait();
    ErrorServer server;
    SendAtLogon(server.Url());

    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    EXPECT_EQ("complete", requests[0].parts.at(1).value);
    EXPECT_THROW(server.WaitForRequests(2, 1000), std::runtime_error);
    EXPECT_FALSE(Exists(m_storeFolder));
}

// A server that reads the report and never answers (its answer's head comes a byte at a
// time over ten minutes), or reads it at 200 bytes a second, holds the helper's sending
// until the logon's time limit: the helper then ends, and the report stays kept with the
// try counted.
TEST_F(PendingReports, TheLogonsSendingEndsAtItsTimeLimitAndTheReportStaysKept)
{
    struct Case {
        const char* name;
        ErrorServerSettings settings;
    };
    ErrorServerSettings neverAnswers;
    neverAnswers.slowHeadersSeconds = 600;
    ErrorServerSettings slowReader;
    slowReader.slowBytesPerSecond = 200;
    const Case cases[] = {{"never answers", neverAnswers}, {"reads 200 bytes a second", slowReader}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Keep(c.name, 300000)) << c.name;
        ErrorServer server(c.settings);

        TestSupport::RunningChild helper(
            TestSupport::ChildScenarioCommandLine(
                ChildPath(), L"send-within",
                {m_options.Path(), Util::AnsiToWide(server.Url()), m_storeFolder, L"3000"}),
            ChildPath());
        const TestSupport::ProcessResult result = helper.Wait();

        EXPECT_EQ(std::vector<std::string>{"gave up"}, TestSupport::SplitLines(result.output)) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.name}, KeptMessages()) << c.name;
        EXPECT_EQ(1u, FailedAttemptsOfOnlyReport()) << c.name;
        m_store.RemoveAll();
    }
}

// Two helpers at two logons at once, against a server that reads slowly enough (a second
// per report) for their sends to overlap: every report arrives once.
TEST_F(PendingReports, TwoHelpersAtOnceSendEachReportOnce)
{
    const std::vector<std::string> messages = {"1", "2", "3", "4", "5"};
    for (const std::string& message : messages)
        ASSERT_TRUE(Keep(message, 100000));
    ErrorServerSettings settings;
    settings.slowBytesPerSecond = 100000;
    ErrorServer server(settings);

    std::vector<std::unique_ptr<TestSupport::RunningChild>> helpers;
    for (int i = 0; i < 2; ++i)
        helpers.push_back(std::make_unique<TestSupport::RunningChild>(
            TestSupport::ChildScenarioCommandLine(ChildPath(), L"send",
                                                  {m_options.Path(), Util::AnsiToWide(server.Url()), m_storeFolder}),
            ChildPath()));
    for (const auto& helper : helpers) {
        const TestSupport::ProcessResult result = helper->Wait();
        EXPECT_EQ(0u, result.exitCode) << result.output;
        EXPECT_EQ(std::vector<std::string>{"sent"}, TestSupport::SplitLines(result.output));
    }

    std::vector<std::string> received;
    for (const ReceivedRequest& request : server.WaitForRequests(messages.size()))
        received.push_back(request.parts.at(1).value);
    std::sort(received.begin(), received.end());
    EXPECT_EQ(messages, received);
    EXPECT_THROW(server.WaitForRequests(messages.size() + 1, 1000), std::runtime_error);
    EXPECT_FALSE(Exists(m_storeFolder));
}

}  // namespace
