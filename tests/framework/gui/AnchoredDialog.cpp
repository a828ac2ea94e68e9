/*
 * Registers the test template's controls for anchoring, runs the test's callbacks and records what
 * the dialog receives. Registration, the script timers and then onInit follow the base class's
 * initialisation. Later messages go first to the script timer handler, which may call onStep, then
 * to the command record and last to the base class.
 */
#include "AnchoredDialog.h"

#include "support/gui/DialogScript.h"

namespace {

struct ControlAnchors {
    int id;
    unsigned anchors;
};

const ControlAnchors kControlAnchors[] = {
    {IDOK, GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP},
    {IDCANCEL, GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP},
    {IDC_DETAILS, GUI::ANCHOR_LEFT | GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP | GUI::ANCHOR_BOTTOM},
    {IDC_OPTIONS_GROUP, GUI::ANCHOR_LEFT | GUI::ANCHOR_RIGHT | GUI::ANCHOR_BOTTOM},
    {IDC_SEND_CHECK, GUI::ANCHOR_LEFT | GUI::ANCHOR_BOTTOM},
    {IDC_HALF_BUTTON, GUI::LEFT_PERCENT | GUI::ANCHOR_BOTTOM},
};

}  // namespace

AnchoredDialog::AnchoredDialog(UINT templateId, CWnd* parent, bool retryWithoutParent)
    : GUI::SizingDialog(templateId, parent, retryWithoutParent)
{
}

BOOL AnchoredDialog::OnInitDialog()
{
    const BOOL result = GUI::SizingDialog::OnInitDialog();
    // The child template has only the two buttons.
    for (const ControlAnchors& control : kControlAnchors) {
        if (const HWND window = ::GetDlgItem(m_hWnd, control.id))
            AddControl(window, control.anchors);
    }
    TestSupport::StartDialogScript(*this, 20000);
    if (onInit)
        onInit(*this);
    return result;
}

void AnchoredDialog::DrawBackground(CDC* dc, CWnd* child)
{
    backgroundDrawnFor.push_back(child ? child->m_hWnd : nullptr);
    GUI::SizingDialog::DrawBackground(dc, child);
}

void AnchoredDialog::GrowWindow(int dx, int dy)
{
    // Measures the outer rectangle, frame included, because SetWindowPos takes outer sizes: a
    // window 300 wide grown by 50 is set to 350.
    RECT window = {};
    GetWindowRect(&window);
    ResizeWindow(window.right - window.left + dx, window.bottom - window.top + dy);
}

void AnchoredDialog::ResizeWindow(int width, int height)
{
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL AnchoredDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (TestSupport::HandleDialogScriptTimer(*this, message, wParam, [this] {
            if (onStep)
                onStep(*this);
        })) {
        *result = 0;
        return TRUE;
    }
    // Recorded before the base class sees the message, since OK or Cancel may end the dialog
    // there. The low word is the id; the notification code in the high word is ignored.
    if (message == WM_COMMAND)
        commands.push_back(LOWORD(wParam));
    return GUI::SizingDialog::OnWndMsg(message, wParam, lParam, result);
}
