#include "AnchoredDialog.h"

namespace {

const UINT_PTR kStepTimer = 1;
const UINT_PTR kWatchdogTimer = 2;

}  // namespace

AnchoredDialog::AnchoredDialog(UINT templateId, CWnd* parent, bool retryWithoutParent)
    : GUI::SizingDialog(templateId, parent, retryWithoutParent)
{
}

BOOL AnchoredDialog::OnInitDialog()
{
    const BOOL result = GUI::SizingDialog::OnInitDialog();
    AddControl(::GetDlgItem(m_hWnd, IDOK), GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP);
    AddControl(::GetDlgItem(m_hWnd, IDCANCEL), GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP);
    AddControl(::GetDlgItem(m_hWnd, IDC_DETAILS),
               GUI::ANCHOR_LEFT | GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP | GUI::ANCHOR_BOTTOM);
    AddControl(::GetDlgItem(m_hWnd, IDC_OPTIONS_GROUP), GUI::ANCHOR_LEFT | GUI::ANCHOR_RIGHT | GUI::ANCHOR_BOTTOM);
    AddControl(::GetDlgItem(m_hWnd, IDC_SEND_CHECK), GUI::ANCHOR_LEFT | GUI::ANCHOR_BOTTOM);
    AddControl(::GetDlgItem(m_hWnd, IDC_HALF_BUTTON), GUI::LEFT_PERCENT | GUI::ANCHOR_BOTTOM);
    SetTimer(kWatchdogTimer, 20000);
    SetTimer(kStepTimer, 50);
    if (onInit)
        onInit(*this);
    return result;
}

void AnchoredDialog::DrawBackground(CDC* dc, CWnd* child)
{
    backgroundDrawnFor.push_back(child ? child->m_hWnd : nullptr);
    GUI::SizingDialog::DrawBackground(dc, child);
}

RECT AnchoredDialog::ControlRect(int id) const
{
    RECT rect = {};
    ::GetWindowRect(::GetDlgItem(m_hWnd, id), &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void AnchoredDialog::ResizeWindow(int width, int height)
{
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL AnchoredDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TIMER && wParam == kWatchdogTimer) {
        EndDialog(kWatchdogResult);
        *result = 0;
        return TRUE;
    }
    if (message == WM_TIMER && wParam == kStepTimer) {
        KillTimer(kStepTimer);
        if (onStep)
            onStep(*this);
        *result = 0;
        return TRUE;
    }
    if (message == WM_COMMAND)
        commands.push_back(LOWORD(wParam));
    return GUI::SizingDialog::OnWndMsg(message, wParam, lParam, result);
}
