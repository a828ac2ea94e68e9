// The base of the framework's dialogs: a dialog-template window that can be resized while
// its registered controls follow the window's edges, paints its background off-screen in
// one pass, lets static controls draw over that background, runs its messages under the
// guarded call, and turns a modal dialog that cannot be created into an exception.
//
// The optional features (icon, size grip, accelerators, themed or gradient background,
// living inside a host's message loop) are switched on by a derived dialog through the
// members below, before the window is created unless noted.
#pragma once

#include "CheckedGDI.h"
#include "CheckedGetParent.h"
#include "ControlSizer.h"
#include "WindowHelper.h"

#include "classlib/CBrush.h"
#include "classlib/CDialog.h"
#include "errors/CatchMsgLevelException.h"

#include <windows.h>
#include <uxtheme.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CDC;

namespace GUI {

class SizingDialog : public CatchMsgLevelException<CDialog>,
                     public ControlSizer,
                     public CheckedGetParent,
                     public WindowHelper<SizingDialog> {
public:
    // `parent` owns the dialog while it runs (may be null). With `retryWithoutParent`, a
    // modal dialog that cannot be created is tried once more without an owner.
    SizingDialog(UINT templateId, CWnd* parent, bool retryWithoutParent);
    ~SizingDialog() override;

    // The modal result; IDABORT when the window is destroyed while the loop runs. Throws
    // Util::Win32Exception, naming the template id, when the window cannot be created.
    INT_PTR DoModal() override;
    // The base dialog's initialisation, then the icon, size grip and accelerator target.
    // A derived dialog calls it first, then sets the tracking sizes and adds its controls.
    BOOL OnInitDialog() override;
    // Applies the accelerator table to the keys it names; else the dialog navigation.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Switches to another theme class and part (an empty class: no theme) and reopens it.
    void SetTheme(const std::wstring& themeClass, int part);

    // Paints the background into `dc`: for `child` null the dialog's client area, else the
    // part under that child control, in the child's coordinates.
    virtual void DrawBackground(CDC* dc, CWnd* child);
    // Paints a derived dialog's own content over the background; the base paints nothing.
    virtual void PaintContent(CDC* dc);
    // TRUE drops a message a host forwards to a modeless dialog; the base drops nothing.
    virtual bool SkipForwardedMessage(MSG* msg);

    // Sent to a window to ask whether it hosts the dialog's accelerators (non-zero: yes).
    static UINT HostQueryMessage();
    // Sent by a host to a modeless dialog with wParam = MSG*; the answer is 1 when the
    // dialog consumed the message as dialog navigation.
    static UINT ForwardingMessage();

    // Process-wide, set at start-up. DoModal gives the focus back to the window that had it.
    static bool s_restoreFocusAfterModal;
    // With m_modeless: the focus of the window active before is given back on cancel.
    static bool s_restoreFocusOnCancel;
    // Runs modal loops on the dialogs' behalf: gets the address of the dialog's owner
    // pointer and the plain loop, and returns the modal result.
    using ModalRunner = std::function<INT_PTR(CWnd** owner, const std::function<INT_PTR()>& runLoop)>;
    static ModalRunner s_modalRunner;

protected:
    void OnCancel() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    UINT m_iconId = 0;
    bool m_sizeGrip = false;
    CWnd m_gripCtrl;
    HACCEL m_accelerators = nullptr;
    std::unique_ptr<std::vector<ACCEL>> m_acceleratorCopy;
    HWND m_acceleratorTarget = nullptr;
    // A 0 component leaves the system's value; may be set at any time.
    POINT m_minTrackSize = {0, 0};
    POINT m_maxTrackSize = {0, 0};
    bool m_modeless = false;
    HTHEME m_theme = nullptr;
    int m_themePart = 0;
    std::wstring m_themeClass;
    // Another dialog that paints this one's background; not owned.
    SizingDialog* m_backgroundOwner = nullptr;
    int m_backgroundColor = COLOR_BTNFACE;
    CheckedGDI<CBrush> m_backgroundBrush;
    std::set<HWND> m_themedChildren;
    HWND m_savedFocus = nullptr;
    bool m_inUpdateUiState = false;
    bool m_retryWithoutParent;
    COLORREF m_gradientTop = 0;
    COLORREF m_gradientBottom = 0;
    bool m_gradient = false;
    bool m_inDoModal = false;

private:
    INT_PTR RunModal();
    void CreateSizeGrip();
    void FindAcceleratorTarget();

    void OnPaint();
    LRESULT OnSize();
    void OnGetMinMaxInfo(MINMAXINFO* info) const;
    LRESULT OnForwardedMessage(MSG* msg);
    HBRUSH OnCtlColorStatic(HDC hdc, HWND control);
    LRESULT OnThemeChanged();
    void OnPrintClient(HDC hdc, LPARAM flags);
    LRESULT OnNcActivate(WPARAM active);
    LRESULT OnUpdateUiState();
    LRESULT OnDestroy();

    void CloseTheme();
    HBRUSH BackgroundBrush();
    void PaintAll(CDC* dc);
};

}  // namespace GUI
