#include "ProgressDialogUser.h"

#include "reporting/ReportingResources.h"

#include <commctrl.h>

#include <string>

namespace {

constexpr DWORD kLookIntervalMs = 10;
constexpr UINT kAnswerTimeLimitMs = 2000;

struct Search {
    HWND found = nullptr;
};

BOOL CALLBACK FindProgressDialog(HWND window, LPARAM search)
{
    if (!IsProgressDialog(window))
        return TRUE;
    reinterpret_cast<Search*>(search)->found = window;
    return FALSE;
}

}  // namespace

bool IsProgressDialog(HWND window)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    wchar_t caption[64] = {};
    ::GetClassNameW(window, className, 16);
    ::GetWindowTextW(window, caption, 64);
    return process == ::GetCurrentProcessId() && ::IsWindowVisible(window) && std::wstring(className) == L"#32770" &&
           std::wstring(caption) == kProgressDialogCaption;
}

ProgressDialogUser::ProgressDialogUser(int cancelAtPosition, DWORD cancelAfterMs)
    : m_cancelAtPosition(cancelAtPosition), m_cancelAfterMs(cancelAfterMs), m_watcher([this] { Watch(); })
{
}

ProgressDialogUser::~ProgressDialogUser()
{
    Finish();
}

std::vector<int> ProgressDialogUser::Finish()
{
    m_stop = true;
    m_watcher.Join();
    return m_positions;
}

void ProgressDialogUser::Watch()
{
    while (!m_stop) {
        Search search;
        ::EnumWindows(&FindProgressDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            Look(search.found);
        ::Sleep(kLookIntervalMs);
    }
}

void ProgressDialogUser::Look(HWND dialog)
{
    m_sawDialog = true;
    DWORD_PTR position = 0;
    if (!::SendMessageTimeoutW(::GetDlgItem(dialog, IDC_UPLOAD_PROGRESS), PBM_GETPOS, 0, 0, SMTO_NORMAL,
                               kAnswerTimeLimitMs, &position))
        return;
    if (m_positions.empty() || m_positions.back() != static_cast<int>(position))
        m_positions.push_back(static_cast<int>(position));
    if (m_cancelAtPosition == kNeverCancel || m_pressedCancel || static_cast<int>(position) < m_cancelAtPosition)
        return;
    const ULONGLONG now = ::GetTickCount64();
    if (m_reachedCancelPositionAt == 0)
        m_reachedCancelPositionAt = now;
    if (now - m_reachedCancelPositionAt >= m_cancelAfterMs) {
        ::PostMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        m_pressedCancel = true;
    }
}
