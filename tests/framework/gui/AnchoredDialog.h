// A sizing dialog on the anchored test template (or on the child template: a child window
// with only the two buttons), driven from timers inside its own modal loop: `onInit` runs
// after the controls are registered, `onStep` once shortly after the dialog shows. A
// watchdog ends every dialog after 20 s, so no test can hang. It notes the windows its
// background was drawn for, so tests can see what was painted.
#pragma once

#include "AnchoredDialogIds.h"

#include "gui/SizingDialog.h"

#include <functional>
#include <vector>

class AnchoredDialog : public GUI::SizingDialog {
public:
    using Action = std::function<void(AnchoredDialog&)>;
    explicit AnchoredDialog(UINT templateId = IDD_ANCHORED_DIALOG, CWnd* parent = nullptr,
                            bool retryWithoutParent = false);

    Action onInit;
    Action onStep;
    // Each DrawBackground call's child window; null for the dialog's own client area.
    std::vector<HWND> backgroundDrawnFor;
    // The ids of the commands the dialog received, in order.
    std::vector<WORD> commands;

    BOOL OnInitDialog() override;
    void DrawBackground(CDC* dc, CWnd* child) override;

    // Resizes the window (not the client area) to `width` x `height`.
    void ResizeWindow(int width, int height);
    // Makes the window `dx` wider and `dy` taller.
    void GrowWindow(int dx, int dy);

    // What a derived dialog may set; public here so tests can.
    using GUI::SizingDialog::m_backgroundColor;
    using GUI::SizingDialog::m_gradient;
    using GUI::SizingDialog::m_gripCtrl;
    using GUI::SizingDialog::m_gradientBottom;
    using GUI::SizingDialog::m_gradientTop;
    using GUI::SizingDialog::m_maxTrackSize;
    using GUI::SizingDialog::m_minTrackSize;
    using GUI::SizingDialog::m_sizeGrip;
    using GUI::SizingDialog::m_accelerators;
    using GUI::SizingDialog::m_backgroundOwner;
    using GUI::SizingDialog::m_modeless;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
