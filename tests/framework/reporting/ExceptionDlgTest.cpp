// The error dialog, worked as a user would: each test starts a child program that reports
// an error through the dialog (directly, or from a failing guarded call), finds the dialog
// on the screen, reads and works its controls, and sees what the child then did: its
// result, its exit code, the options it wrote and the reports the local error server got.
#include "ExceptionDlgChild.h"
#include "ExceptionDlgWindow.h"

#include "base/TextConversion.h"
#include "reporting/PendingReportStore.h"
#include "reporting/ReportingResources.h"
#include "reporting/UploadErrorReport.h"
#include "support/checks/NamedRow.h"
#include "support/error_server/ErrorServer.h"
#include "support/gui/MessageBoxAnswers.h"
#include "support/gui/ProcessWindows.h"
#include "support/gui/RectExpectations.h"
#include "support/processes/ChildProcess.h"
#include "support/registry_and_files/FileSha256.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/registry_and_files/ScratchLocalAppData.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TestSupport::ErrorServer;
using TestSupport::ErrorServerSettings;
using TestSupport::ReceivedRequest;
using TestSupport::RunningChild;
using TestSupport::PartNames;
using TestSupport::SeenMessageBox;
using TestSupport::SplitLines;

const std::wstring kAppName = kExceptionDlgChildAppName;
const std::wstring kThanks = L"Thank you for submitting your error report to Corvane Limited.";
const std::wstring kAddressMissing =
    L"Please enter your email address if you would like to be contacted about this error.";
// A server address where nothing listens: a send attempt would end in a failure box.
const std::string kNoServerUrl = "http://127.0.0.254/upload";

constexpr DWORD kPollIntervalMs = 20;

struct Report {
    std::wstring kind = L"std::exception";
    std::wstring text = L"The disk is on fire\r\nat line 12";
    std::wstring dumpPath;
};

// The error dialogs the process shows at this moment.
std::size_t ExceptionDlgCount(DWORD processId)
{
    const std::vector<HWND> dialogs = TestSupport::VisibleDialogsOf(processId);
    return static_cast<std::size_t>(std::count_if(dialogs.begin(), dialogs.end(), IsExceptionDlg));
}

// Waits until the child's output has the line (`seen`), looking at its error dialogs
// meanwhile; gives the most error dialogs seen at one time. Gives up after
// kShowTimeLimitMs, or as soon as a second dialog shows.
std::size_t MostExceptionDlgsUntilOutputLine(const RunningChild& child, const std::string& line, bool& seen)
{
    std::size_t most = 0;
    const ULONGLONG deadline = ::GetTickCount64() + kShowTimeLimitMs;
    for (;;) {
        most = std::max(most, ExceptionDlgCount(child.ProcessId()));
        const std::vector<std::string> lines = SplitLines(child.OutputSoFar());
        seen = std::find(lines.begin(), lines.end(), line) != lines.end();
        if (seen || most > 1 || ::GetTickCount64() > deadline)
            return most;
        ::Sleep(kPollIntervalMs);
    }
}

class ExceptionDlg : public testing::Test {
protected:
    ExceptionDlg()
        : m_options(HKEY_CURRENT_USER, TestSupport::PerProcessName(L"Software\\VantrelTests\\ExceptionDlg"))
    {
        // The guarded calls' reports are about the dialog, not the dump.
        m_options.WriteDWORD(L"WriteMiniDumpOnError", 0);
        // A send that fails keeps no report for later in the user's folder, unless a test
        // that points the folder elsewhere turns it on.
        m_options.WriteDWORD(L"SendReportsLater", 0);
    }

    void SetOption(const wchar_t* name, bool value) const { m_options.WriteDWORD(name, value ? 1 : 0); }
    void SetAddress(const std::wstring& address) const { m_options.WriteString(L"ErrorEmailAddress", address); }

    // The three choices the dialog starts from.
    void SetChoices(bool sendError, bool errorEmail, const std::wstring& address) const
    {
        SetOption(L"SendError", sendError);
        SetOption(L"ErrorEmail", errorEmail);
        SetAddress(address);
    }

    std::optional<DWORD> ReadDWORD(const wchar_t* name) const
    {
        DWORD type = 0;
        std::vector<BYTE> data;
        if (!m_options.Read(name, type, data) || type != REG_DWORD || data.size() != sizeof(DWORD))
            return std::nullopt;
        return *reinterpret_cast<const DWORD*>(data.data());
    }

    std::optional<std::wstring> ReadString(const wchar_t* name) const
    {
        DWORD type = 0;
        std::vector<BYTE> data;
        if (!m_options.Read(name, type, data) || type != REG_SZ)
            return std::nullopt;
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
        text.erase(std::find(text.begin(), text.end(), L'\0'), text.end());
        return text;
    }

    std::unique_ptr<RunningChild> Start(const char* scenario, const std::string& url = kNoServerUrl,
                                        const Report& report = {},
                                        const wchar_t* program = L"exception_dlg_child.exe") const
    {
        const std::wstring path = TestSupport::SiblingPath(program);
        return std::make_unique<RunningChild>(
            TestSupport::ChildScenarioCommandLine(
                path, Util::AnsiToWide(scenario),
                {m_options.Path(), Util::AnsiToWide(url), report.kind,
                 Util::Utf8ToWide(TestSupport::EscapeLineBreaks(report.text)), report.dumpPath}),
            path);
    }

    TestSupport::ScratchRegistryKey m_options;
};

// --- what the dialog shows

struct ShownReport : TestSupport::NamedRow {
    std::wstring kind;
    std::wstring text;
};

class ExceptionDlgShows : public ExceptionDlg, public testing::WithParamInterface<ShownReport> {};

TEST_P(ExceptionDlgShows, TheApplicationsNameTheErrorTextAndItsKind)
{
    SetChoices(false, false, L"");
    const std::unique_ptr<RunningChild> child = Start("show", kNoServerUrl, {GetParam().kind, GetParam().text, L""});
    const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(child->ProcessId());

    EXPECT_EQ(kAppName, dialog.Caption());
    EXPECT_EQ(L"An error occured in " + kAppName + L":", dialog.Text(IDC_ERROR_PROMPT));
    EXPECT_NE(nullptr, dialog.Icon());
    EXPECT_EQ(GetParam().text + L"\r\n\r\nException type: " + GetParam().kind, dialog.Text(IDC_ERROR_DETAILS));

    dialog.Press(IDOK);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);
    EXPECT_TRUE(finished.boxes.empty()) << testing::PrintToString(finished.boxes);
    EXPECT_EQ(7u, finished.result.exitCode) << finished.result.output;
    EXPECT_EQ((std::vector<std::string>{"result=1", "end"}), SplitLines(finished.result.output));
}

const ShownReport kShownReports[] = {
    {"StdException", L"std::exception", L"Bad argument\r\n"},
    {"Win32MultiLine", L"WIN32", L"Code: 0xc0000005 (access violation)\r\nAddress: 0x1234\r\n\u00fcber \u20ac"},
};

INSTANTIATE_TEST_SUITE_P(ExceptionDlg, ExceptionDlgShows, testing::ValuesIn(kShownReports), TestSupport::RowName());

// --- the check boxes, the address and the focus

TEST_F(ExceptionDlg, TickingContactAfterSendFocusesTheAddressWithAllItsTextSelected)
{
    SetChoices(true, false, L"old@example.org");
    const std::unique_ptr<RunningChild> child = Start("show");
    const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(child->ProcessId());
    ASSERT_TRUE(dialog.IsChecked(IDC_SEND_ERROR));
    ASSERT_FALSE(dialog.IsChecked(IDC_CONTACT_ME));
    EXPECT_TRUE(dialog.IsEnabled(IDC_CONTACT_ME));
    EXPECT_FALSE(dialog.IsEnabled(IDC_EMAIL_ADDRESS));
    EXPECT_FALSE(dialog.IsEnabled(IDC_EMAIL_LABEL));
    EXPECT_EQ(L"old@example.org", dialog.Text(IDC_EMAIL_ADDRESS));

    dialog.ClickCheckBox(IDC_CONTACT_ME);

    EXPECT_TRUE(dialog.IsChecked(IDC_CONTACT_ME));
    EXPECT_TRUE(dialog.IsEnabled(IDC_EMAIL_ADDRESS));
    EXPECT_TRUE(dialog.IsEnabled(IDC_EMAIL_LABEL));
    EXPECT_EQ(dialog.Control(IDC_EMAIL_ADDRESS), dialog.Focus());
    EXPECT_EQ(std::make_pair(0, 15), dialog.Selection(IDC_EMAIL_ADDRESS));

    // Unticking the send box takes the contact box, the address and its label with it.
    dialog.ClickCheckBox(IDC_SEND_ERROR);

    EXPECT_FALSE(dialog.IsChecked(IDC_SEND_ERROR));
    EXPECT_TRUE(dialog.IsEnabled(IDC_SEND_ERROR));
    EXPECT_FALSE(dialog.IsEnabled(IDC_CONTACT_ME));
    EXPECT_FALSE(dialog.IsEnabled(IDC_EMAIL_ADDRESS));
    EXPECT_FALSE(dialog.IsEnabled(IDC_EMAIL_LABEL));
    EXPECT_EQ(dialog.Control(IDC_SEND_ERROR), dialog.Focus());

    // Ticking it again makes both ticked once more: the focus goes back to the address.
    dialog.ClickCheckBox(IDC_SEND_ERROR);

    EXPECT_TRUE(dialog.IsEnabled(IDC_CONTACT_ME));
    EXPECT_TRUE(dialog.IsEnabled(IDC_EMAIL_ADDRESS));
    EXPECT_EQ(dialog.Control(IDC_EMAIL_ADDRESS), dialog.Focus());

    // Unticking the contact box leaves the focus where the click put it.
    dialog.ClickCheckBox(IDC_CONTACT_ME);

    EXPECT_FALSE(dialog.IsEnabled(IDC_EMAIL_ADDRESS));
    EXPECT_EQ(dialog.Control(IDC_CONTACT_ME), dialog.Focus());

    dialog.ClickCheckBox(IDC_SEND_ERROR);
    dialog.Press(IDCANCEL);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);
    EXPECT_TRUE(finished.boxes.empty()) << testing::PrintToString(finished.boxes);
    EXPECT_EQ((std::vector<std::string>{"result=2", "end"}), SplitLines(finished.result.output));
}

TEST_F(ExceptionDlg, ContactWithoutAnAddressWarnsFocusesTheAddressAndKeepsTheDialogOpen)
{
    // Both ticked, no address; values that a write of the same choices would change.
    m_options.WriteDWORD(L"SendError", 2);
    m_options.WriteDWORD(L"ErrorEmail", 2);
    const ErrorServer server;
    const std::unique_ptr<RunningChild> child = Start("show", server.Url());
    const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(child->ProcessId());
    ASSERT_TRUE(dialog.IsChecked(IDC_SEND_ERROR));
    ASSERT_TRUE(dialog.IsChecked(IDC_CONTACT_ME));
    ASSERT_NE(dialog.Control(IDC_EMAIL_ADDRESS), dialog.Focus());

    dialog.Press(IDOK);
    const SeenMessageBox warning = AnswerNextMessageBox(child->ProcessId());

    EXPECT_EQ(kAppName, warning.caption);
    EXPECT_EQ(kAddressMissing, warning.text);
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, warning.buttons);
    EXPECT_EQ(dialog.Handle(), warning.owner);
    EXPECT_TRUE(::IsWindowVisible(dialog.Handle()));
    EXPECT_TRUE(dialog.FocusSettlesOn(dialog.Control(IDC_EMAIL_ADDRESS))) << "focus on " << dialog.Focus();
    EXPECT_EQ(std::nullopt, ReadString(L"ErrorEmailAddress"));
    EXPECT_EQ(2u, ReadDWORD(L"SendError"));
    EXPECT_EQ(2u, ReadDWORD(L"ErrorEmail"));
    EXPECT_EQ(std::vector<std::string>{"box icon=warning waiting=2"}, SplitLines(child->OutputSoFar()));

    // Exit without sending: still no report reaches the server.
    dialog.ClickCheckBox(IDC_SEND_ERROR);
    dialog.Press(IDCANCEL);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);
    EXPECT_TRUE(finished.boxes.empty()) << testing::PrintToString(finished.boxes);
    EXPECT_EQ((std::vector<std::string>{"box icon=warning waiting=2", "result=2", "end"}),
              SplitLines(finished.result.output));
    EXPECT_THROW(server.WaitForRequests(1, 500), std::runtime_error);
    EXPECT_EQ(L"", ReadString(L"ErrorEmailAddress"));
    EXPECT_EQ(0u, ReadDWORD(L"SendError"));
    EXPECT_EQ(1u, ReadDWORD(L"ErrorEmail"));
}

// --- the options

TEST_F(ExceptionDlg, ChoicesAreKeptAsOptionsAndAreTheNextProcesssFirstDialogsValues)
{
    {
        const std::unique_ptr<RunningChild> child = Start("show");
        const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(child->ProcessId());
        // Without options: send, no contact, no address.
        EXPECT_TRUE(dialog.IsChecked(IDC_SEND_ERROR));
        EXPECT_FALSE(dialog.IsChecked(IDC_CONTACT_ME));
        EXPECT_TRUE(dialog.IsEnabled(IDC_CONTACT_ME));
        EXPECT_EQ(L"", dialog.Text(IDC_EMAIL_ADDRESS));
        EXPECT_FALSE(dialog.IsEnabled(IDC_EMAIL_ADDRESS));

        dialog.ClickCheckBox(IDC_CONTACT_ME);
        dialog.Type(IDC_EMAIL_ADDRESS, L"me\u00e9@example.org");
        dialog.ClickCheckBox(IDC_SEND_ERROR);
        dialog.Press(IDOK);
        const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);
        EXPECT_TRUE(finished.boxes.empty()) << testing::PrintToString(finished.boxes);
        EXPECT_EQ((std::vector<std::string>{"result=1", "end"}), SplitLines(finished.result.output));
    }
    EXPECT_EQ(L"me\u00e9@example.org", ReadString(L"ErrorEmailAddress"));
    EXPECT_EQ(0u, ReadDWORD(L"SendError"));
    EXPECT_EQ(1u, ReadDWORD(L"ErrorEmail"));

    const std::unique_ptr<RunningChild> next = Start("show");
    const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(next->ProcessId());
    EXPECT_FALSE(dialog.IsChecked(IDC_SEND_ERROR));
    EXPECT_TRUE(dialog.IsChecked(IDC_CONTACT_ME));
    EXPECT_FALSE(dialog.IsEnabled(IDC_CONTACT_ME));
    EXPECT_EQ(L"me\u00e9@example.org", dialog.Text(IDC_EMAIL_ADDRESS));
    EXPECT_FALSE(dialog.IsEnabled(IDC_EMAIL_ADDRESS));
    dialog.Press(IDCANCEL);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*next, false);
    EXPECT_EQ((std::vector<std::string>{"result=2", "end"}), SplitLines(finished.result.output));
}

// --- sending

// What the user does to leave the dialog.
enum class Leave { PressOk, PressExit, HitEscape };

struct SendCase : TestSupport::NamedRow {
    Leave leave;
    bool contact;
    std::string email;  // the address the server receives
    DWORD exitCode;     // 0: the guard ended the process
    std::vector<std::string> output;
};

class ExceptionDlgSends : public ExceptionDlg, public testing::WithParamInterface<SendCase> {};

// A failing guarded call of a running program, reported in the dialog: the report goes
// out whichever way the user leaves the dialog, and Exit (or Escape) then ends the process.
TEST_P(ExceptionDlgSends, TheGuardedCallsReportBeforeTheButtonTakesEffect)
{
    const SendCase& row = GetParam();
    SetChoices(true, row.contact, L"me@example.org");
    const ErrorServer server;
    const std::unique_ptr<RunningChild> child = Start("guarded", server.Url(), {L"", L"The disk is on fire", L""});
    const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(child->ProcessId());
    const std::wstring details = dialog.Text(IDC_ERROR_DETAILS);
    const std::wstring kindLine = L"\r\n\r\nException type: std::exception";
    ASSERT_GT(details.size(), kindLine.size());
    ASSERT_EQ(kindLine, details.substr(details.size() - kindLine.size()));
    const std::wstring text = details.substr(0, details.size() - kindLine.size());
    EXPECT_EQ(0u, text.find(L"The disk is on fire")) << Util::WideToUtf8(text);

    if (row.leave == Leave::HitEscape)
        dialog.HitEscape();
    else
        dialog.Press(row.leave == Leave::PressOk ? IDOK : IDCANCEL);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, true);

    ASSERT_EQ(1u, finished.boxes.size()) << testing::PrintToString(finished.boxes);
    EXPECT_EQ(kThanks, finished.boxes[0].text);
    EXPECT_EQ(row.exitCode, finished.result.exitCode) << finished.result.output;
    EXPECT_EQ(row.output, SplitLines(finished.result.output));
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    ASSERT_EQ(1u, requests.size());
    ASSERT_EQ((std::vector<std::string>{"Email", "ErrorMessage", "F1"}), PartNames(requests[0]));
    EXPECT_EQ(row.email, requests[0].parts[0].value);
    EXPECT_EQ("Exception type: std::exception\r\n\r\n" + Util::WideToUtf8(text), requests[0].parts[1].value);
}

const SendCase kSendCases[] = {
    {"ExitWithContact", Leave::PressExit, true, "me@example.org", 0, {"box icon=information waiting=2"}},
    {"OkWithoutContact", Leave::PressOk, false, "", 7, {"box icon=information waiting=2", "returned", "end"}},
    {"EscapeWithoutContact", Leave::HitEscape, false, "", 0, {"box icon=information waiting=2"}},
};

INSTANTIATE_TEST_SUITE_P(ExceptionDlg, ExceptionDlgSends, testing::ValuesIn(kSendCases), TestSupport::RowName());

struct ThanksCase : TestSupport::NamedRow {
    std::string reply;
    std::wstring text;
};

class ExceptionDlgThanks : public ExceptionDlg, public testing::WithParamInterface<ThanksCase> {};

TEST_P(ExceptionDlgThanks, ForASentReportWithTheServersPromptAfterAnEmptyLine)
{
    SetChoices(true, false, L"");
    const TestSupport::ScratchFolder folder(L"ExceptionDlg");
    const std::wstring dump = folder.WriteFile(L"report.dmp", std::string(3000, 'd'));
    ErrorServerSettings settings;
    settings.replyBody = GetParam().reply;
    const ErrorServer server(settings);
    const std::unique_ptr<RunningChild> child = Start("show", server.Url(), {L"WIN32", L"Fault", dump});

    ExceptionDlgWindow::WaitFor(child->ProcessId()).Press(IDOK);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, true);

    ASSERT_EQ(1u, finished.boxes.size()) << testing::PrintToString(finished.boxes);
    EXPECT_EQ(kAppName, finished.boxes[0].caption);
    EXPECT_EQ(GetParam().text, finished.boxes[0].text);
    EXPECT_EQ((std::vector<std::string>{"box icon=information waiting=2", "result=1", "end"}),
              SplitLines(finished.result.output));
    const std::vector<ReceivedRequest> requests = server.WaitForRequests(1);
    ASSERT_EQ(3u, requests[0].parts.size());
    EXPECT_EQ("", requests[0].parts[0].value);
    EXPECT_EQ("Exception type: WIN32\r\n\r\nFault", requests[0].parts[1].value);
    EXPECT_EQ(3000u, requests[0].parts[2].size);
    EXPECT_EQ(TestSupport::Sha256Hex(dump), requests[0].parts[2].sha256);
}

const ThanksCase kThanksCases[] = {
    {"WithPrompt", "VT_ERROR_PROMPT:We are on it.", kThanks + L"\r\n\r\nWe are on it."},
    {"WithoutPrompt", "", kThanks},
};

INSTANTIATE_TEST_SUITE_P(ExceptionDlg, ExceptionDlgThanks, testing::ValuesIn(kThanksCases), TestSupport::RowName());

// A send that fails on its way is kept for the next logon, and its failure box says so;
// with the send box unticked nothing is sent, and nothing kept to be sent later.
TEST_F(ExceptionDlg, AFailedSendIsKeptForLaterAndAnUntickedReportNever)
{
    SetOption(L"SendReportsLater", true);
    struct Case {
        const char* name;
        bool sendTicked;
    };
    for (const Case& c : {Case{"send ticked", true}, Case{"send unticked", false}}) {
        const TestSupport::ScratchLocalAppData localAppData;
        SetChoices(c.sendTicked, false, L"");
        const std::unique_ptr<RunningChild> child = Start("show");

        ExceptionDlgWindow::WaitFor(child->ProcessId()).Press(IDOK);
        const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, c.sendTicked);

        const std::size_t kept = VtUI::PendingReportStore(localAppData.PendingReportsFolder()).ReportFolders().size();
        if (c.sendTicked) {
            EXPECT_EQ(1u, kept) << c.name;
            ASSERT_EQ(1u, finished.boxes.size()) << c.name << ": " << testing::PrintToString(finished.boxes);
            EXPECT_THAT(finished.boxes[0].text,
                        testing::EndsWith(std::wstring(L"\r\n\r\n") + VtUI::kKeptForLaterText))
                << c.name;
        } else {
            EXPECT_EQ(0u, kept) << c.name;
            EXPECT_TRUE(finished.boxes.empty()) << c.name << ": " << testing::PrintToString(finished.boxes);
        }
    }
}

TEST_F(ExceptionDlg, AfterOneSentReportLaterDialogsOfTheProcessCannotSendAgain)
{
    SetChoices(true, true, L"me@example.org");
    const ErrorServer server;
    const std::unique_ptr<RunningChild> child = Start("show-twice", server.Url());
    const ExceptionDlgWindow first = ExceptionDlgWindow::WaitFor(child->ProcessId());
    first.Press(IDOK);
    EXPECT_EQ(kThanks, AnswerNextMessageBox(child->ProcessId()).text);

    const ExceptionDlgWindow second = ExceptionDlgWindow::WaitFor(child->ProcessId(), first.Handle());
    for (const int id : {IDC_SEND_ERROR, IDC_CONTACT_ME, IDC_EMAIL_ADDRESS, IDC_EMAIL_LABEL})
        EXPECT_FALSE(second.IsEnabled(id)) << id;
    EXPECT_TRUE(second.IsEnabled(IDOK));
    EXPECT_TRUE(second.IsEnabled(IDCANCEL));
    second.Press(IDOK);

    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);
    EXPECT_TRUE(finished.boxes.empty()) << testing::PrintToString(finished.boxes);
    EXPECT_EQ((std::vector<std::string>{"box icon=information waiting=2", "result=1", "result=1", "end"}),
              SplitLines(finished.result.output));
    EXPECT_EQ(1u, server.WaitForRequests(1).size());
    EXPECT_THROW(server.WaitForRequests(2, 500), std::runtime_error);
}

// --- one dialog per process

// A second failure, thrown or a hardware fault, on the dialog's own thread (from inside its
// message loop) or on another thread, while the first report is open.
struct SecondFailure : TestSupport::NamedRow {
    const char* scenario;
};

class ExceptionDlgSecondFailure : public ExceptionDlg, public testing::WithParamInterface<SecondFailure> {};

TEST_P(ExceptionDlgSecondFailure, ContinuesAtOnceWithoutASecondDialog)
{
    SetChoices(false, false, L"");
    const std::unique_ptr<RunningChild> child = Start(GetParam().scenario);
    const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(child->ProcessId());

    bool continued = false;
    const std::size_t mostDialogs = MostExceptionDlgsUntilOutputLine(*child, "returned", continued);

    ASSERT_EQ(1u, mostDialogs);
    ASSERT_TRUE(continued) << child->OutputSoFar();
    EXPECT_TRUE(::IsWindowVisible(dialog.Handle()));
    dialog.Press(IDCANCEL);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);
    EXPECT_TRUE(finished.boxes.empty()) << testing::PrintToString(finished.boxes);
    EXPECT_EQ((std::vector<std::string>{"returned", "result=2", "end"}), SplitLines(finished.result.output));
}

const SecondFailure kSecondFailures[] = {
    {"ErrorOnTheDialogsThread", "error-while-open"},
    {"FaultOnTheDialogsThread", "fault-while-open"},
    {"ErrorOnAnotherThread", "error-on-other-thread-while-open"},
    {"FaultOnAnotherThread", "fault-on-other-thread-while-open"},
};

INSTANTIATE_TEST_SUITE_P(ExceptionDlg, ExceptionDlgSecondFailure, testing::ValuesIn(kSecondFailures),
                         TestSupport::RowName());

TEST_F(ExceptionDlg, TwoThreadsReportingAtOnceShowOneDialog)
{
    SetChoices(false, false, L"");
    const std::unique_ptr<RunningChild> child = Start("two-threads");
    const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(child->ProcessId());

    bool otherContinued = false;
    const std::size_t mostDialogs = MostExceptionDlgsUntilOutputLine(*child, "result=1", otherContinued);

    ASSERT_EQ(1u, mostDialogs);
    ASSERT_TRUE(otherContinued) << child->OutputSoFar();
    dialog.Press(IDCANCEL);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);
    EXPECT_EQ((std::vector<std::string>{"result=1", "result=2", "end"}), SplitLines(finished.result.output));
}

// --- without the dialog

TEST_F(ExceptionDlg, WithoutItsTemplateTheReportIsShownInAMessageBoxNamingTheKind)
{
    SetChoices(true, false, L"");
    const Report report{L"WIN32", L"Code: 0xc0000005\r\nAddress: 0x10", L""};
    const std::unique_ptr<RunningChild> child =
        Start("show", kNoServerUrl, report, L"exception_dlg_child_without_template.exe");

    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);

    ASSERT_EQ(1u, finished.boxes.size()) << testing::PrintToString(finished.boxes);
    EXPECT_EQ(kAppName + L" - WIN32", finished.boxes[0].caption);
    EXPECT_EQ(report.text, finished.boxes[0].text);
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, finished.boxes[0].buttons);
    EXPECT_EQ((std::vector<std::string>{"box icon=error waiting=0", "result=1", "end"}),
              SplitLines(finished.result.output));
}

// --- sizing

RECT Moved(RECT rect, int dx, int dy)
{
    ::OffsetRect(&rect, dx, dy);
    return rect;
}

RECT Grown(RECT rect, int dx, int dy)
{
    rect.right += dx;
    rect.bottom += dy;
    return rect;
}

TEST_F(ExceptionDlg, ButtonsStayTopRightAndTheDetailsGrowButNeverBelowTheFirstSize)
{
    SetChoices(false, false, L"");
    const std::unique_ptr<RunningChild> child = Start("show");
    const ExceptionDlgWindow dialog = ExceptionDlgWindow::WaitFor(child->ProcessId());
    const RECT window = dialog.WindowRect();
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    const RECT ok = dialog.ControlRect(IDOK);
    const RECT exit = dialog.ControlRect(IDCANCEL);
    const RECT details = dialog.ControlRect(IDC_ERROR_DETAILS);
    const RECT sendBox = dialog.ControlRect(IDC_SEND_ERROR);

    dialog.Resize(width + 120, height + 80);

    const RECT larger = dialog.WindowRect();
    EXPECT_EQ(Grown(window, 120, 80), larger);
    EXPECT_EQ(Moved(ok, 120, 0), dialog.ControlRect(IDOK));
    EXPECT_EQ(Moved(exit, 120, 0), dialog.ControlRect(IDCANCEL));
    EXPECT_EQ(Grown(details, 120, 80), dialog.ControlRect(IDC_ERROR_DETAILS));
    EXPECT_EQ(sendBox, dialog.ControlRect(IDC_SEND_ERROR));

    dialog.Resize(width - 100, height - 60);

    EXPECT_EQ(window, dialog.WindowRect());
    EXPECT_EQ(ok, dialog.ControlRect(IDOK));
    EXPECT_EQ(details, dialog.ControlRect(IDC_ERROR_DETAILS));

    dialog.Press(IDCANCEL);
    const FinishedChild finished = AnswerMessageBoxesUntilTheEnd(*child, false);
    EXPECT_EQ((std::vector<std::string>{"result=2", "end"}), SplitLines(finished.result.output));
}

}  // namespace
