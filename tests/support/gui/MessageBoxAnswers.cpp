#include "MessageBoxAnswers.h"

#include "ProcessWindows.h"

#include "base/AutoCloseHandle.h"
#include "support/processes/TestThread.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace TestSupport {

namespace {

constexpr DWORD kPollIntervalMs = 50;

}  // namespace

SeenMessageBox ReadAndAnswerMessageBox(HWND box)
{
    SeenMessageBox seen{WindowText(box), {}, {}, {}, ::GetWindow(box, GW_OWNER), {}};
    ::GetWindowRect(box, &seen.windowRect);
    HWND answer = nullptr;
    for (HWND child : ChildWindowsOf(box)) {
        const std::wstring className = WindowClassName(child);
        if (className == L"Static") {
            const std::wstring text = WindowText(child);
            if (!text.empty())
                seen.text += (seen.text.empty() ? L"" : L"\n") + text;
        } else if (className == L"Edit") {
            seen.edits.push_back(WindowText(child));
        } else if (className == L"Button") {
            seen.buttons.push_back(WindowText(child));
            if (!answer || ::GetDlgCtrlID(child) == IDOK)
                answer = child;
        }
    }
    if (answer)
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(answer), BN_CLICKED),
                       reinterpret_cast<LPARAM>(answer));
    return seen;
}

// Boxes already answered may still be on the screen while they close, and are recorded
// only once.
void AnswerMessageBoxesUntil(HANDLE ended, DWORD processId, DWORD timeLimitMs, const std::function<bool(HWND)>& isBox,
                             std::vector<SeenMessageBox>& boxes)
{
    std::vector<HWND> answered;
    const ULONGLONG deadline = ::GetTickCount64() + timeLimitMs;
    while (::WaitForSingleObject(ended, kPollIntervalMs) == WAIT_TIMEOUT) {
        if (::GetTickCount64() > deadline)
            throw std::runtime_error("child process timed out");
        answered.erase(std::remove_if(answered.begin(), answered.end(), [](HWND box) { return !::IsWindow(box); }),
                       answered.end());
        for (HWND box : VisibleDialogsOf(processId)) {
            if (std::find(answered.begin(), answered.end(), box) != answered.end() || (isBox && !isBox(box)))
                continue;
            try {
                boxes.push_back(ReadAndAnswerMessageBox(box));
            } catch (const std::runtime_error&) {
                // A dialog that closed while it was read was no box waiting for an answer.
                if (::IsWindow(box))
                    throw;
                continue;
            }
            answered.push_back(box);
        }
    }
}

void PrintTo(const SeenMessageBox& box, std::ostream* os)
{
    *os << "box \"" << EscapeLineBreaks(box.caption) << "\": \"" << EscapeLineBreaks(box.text) << "\"";
    for (const std::wstring& edit : box.edits)
        *os << ", edit \"" << EscapeLineBreaks(edit) << "\"";
}

std::vector<SeenMessageBox> AnswerMessageBoxesDuring(const std::function<void()>& showBoxes, DWORD timeLimitMs,
                                                     const std::function<bool(HWND)>& isBox)
{
    const Util::AutoCloseHandle shown(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!shown.IsValid())
        throw std::runtime_error("cannot create the event that ends the watch");
    std::vector<SeenMessageBox> boxes;
    std::exception_ptr watchError;
    TestThread watcher([&] {
        try {
            AnswerMessageBoxesUntil(shown.Get(), ::GetCurrentProcessId(), timeLimitMs, isBox, boxes);
        } catch (...) {
            watchError = std::current_exception();
        }
    });
    std::exception_ptr showError;
    try {
        showBoxes();
    } catch (...) {
        showError = std::current_exception();
    }
    ::SetEvent(shown.Get());
    watcher.Join();
    if (showError)
        std::rethrow_exception(showError);
    if (watchError)
        std::rethrow_exception(watchError);
    return boxes;
}

AnsweredRun RunAnsweringMessageBoxes(const std::wstring& commandLine, const std::wstring& applicationName,
                                     const std::wstring& workingFolder, DWORD timeLimitMs)
{
    // No standard handles: the child holds none of the test runner's output open.
    const StartedProcess child = StartProcess(commandLine, applicationName, workingFolder, nullptr);

    AnsweredRun run{0, {}};
    try {
        AnswerMessageBoxesUntil(child.process.Get(), child.processId, timeLimitMs, nullptr, run.boxes);
    } catch (...) {
        // A child left behind would keep its box, and its files, for the tests after.
        ::TerminateProcess(child.process.Get(), 1);
        throw;
    }
    ::GetExitCodeProcess(child.process.Get(), &run.exitCode);
    return run;
}

}  // namespace TestSupport
