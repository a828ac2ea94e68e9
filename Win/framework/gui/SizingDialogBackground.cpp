// The sizing dialog's background: its theme, the handlers of the messages that paint it,
// and the painting itself, off-screen for the dialog and clipped for each control.
#include "CDCAutoDetach.h"
#include "DCStateGuard.h"
#include "Gradient.h"
#include "MemoryDC.h"
#include "SizingDialog.h"
#include "SmoothGradient.h"
#include "ThemedBackground.h"
#include "WindowText.h"

#include "base/ScopeExit.h"
#include "classlib/CPaintDC.h"

namespace GUI {

namespace {

bool HasZeroArea(const RECT& rect)
{
    return rect.right == rect.left || rect.bottom == rect.top;
}

HBRUSH NullBrush()
{
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

}  // namespace

// Themes -----------------------------------------------------------------------------

void SizingDialog::SetTheme(const std::wstring& themeClass, int part)
{
    m_backgroundOwner = nullptr;  // a themed dialog paints its own background
    CloseTheme();
    if (&themeClass != &m_themeClass)
        m_themeClass = themeClass;
    m_themePart = part;
    if (m_themeClass.empty() || !::IsThemeActive())
        return;
    const HTHEME opened = ::OpenThemeData(m_hWnd, m_themeClass.c_str());
    if (opened != m_theme) {
        CloseTheme();
        m_theme = opened;
    }
}

void SizingDialog::CloseTheme()
{
    // A handle the system refuses to close stays held.
    if (m_theme && ::CloseThemeData(m_theme) == S_OK)
        m_theme = nullptr;
}

// Paint handlers ---------------------------------------------------------------------

void SizingDialog::OnPaint()
{
    RECT update = {};
    ::GetUpdateRect(m_hWnd, &update, FALSE);
    CPaintDC paintDC(this);
    if (HasZeroArea(update))
        return;
    MemoryDC memory(&paintDC, update);
    PaintAll(memory.GetDrawDC());
}

void SizingDialog::PaintAll(CDC* dc)
{
    const DCStateGuard state(dc);
    DrawBackground(dc, nullptr);
    PaintContent(dc);
}

HBRUSH SizingDialog::OnCtlColorStatic(HDC hdc, HWND control)
{
    CDCAutoDetach dc(hdc);
    // The default processing sets the control's text colour on the DC; its brush is not used.
    Default();
    if (m_inUpdateUiState)
        return NullBrush();
    if (m_backgroundOwner)
        return reinterpret_cast<HBRUSH>(m_backgroundOwner->SendMessage(
            WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
    CWnd* controlWnd = CWnd::FromHandle(control);
    if (m_theme || m_gradient) {
        DrawBackground(&dc, controlWnd);
        dc.SetBkMode(TRANSPARENT);
        return NullBrush();
    }
    // Check boxes, radio buttons and group boxes paint no background of their own; plain
    // push buttons (style 0) and static texts need none painted.
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    if ((style & 7) != 0 && GetWindowClassName(control) == L"Button")
        DrawBackground(&dc, controlWnd);
    dc.SetBkMode(TRANSPARENT);
    return BackgroundBrush();
}

HBRUSH SizingDialog::BackgroundBrush()
{
    const COLORREF color = ::GetSysColor(m_backgroundColor);
    LOGBRUSH current = {};
    if (m_backgroundBrush.GetSafeHandle() && m_backgroundBrush.GetLogBrush(&current) && current.lbColor == color)
        return m_backgroundBrush;
    m_backgroundBrush.DeleteObject();
    m_backgroundBrush.CreateSolidBrush(color);
    return m_backgroundBrush;
}

LRESULT SizingDialog::OnThemeChanged()
{
    const LRESULT result = Default();
    if (!m_themeClass.empty())
        SetTheme(m_themeClass, m_themePart);
    return result;
}

void SizingDialog::OnPrintClient(HDC hdc, LPARAM flags)
{
    if (!(flags & PRF_CLIENT))
        return;
    CDCAutoDetach dc(hdc);
    PaintAll(&dc);
}

LRESULT SizingDialog::OnUpdateUiState()
{
    // Static controls repaint when the focus or keyboard cues change; meanwhile they get
    // no brush, so they do not paint over the background again.
    m_inUpdateUiState = true;
    const Util::ScopeExit clear([this] { m_inUpdateUiState = false; });
    return Default();
}

// Painting ---------------------------------------------------------------------------

void SizingDialog::DrawBackground(CDC* dc, CWnd* child)
{
    if (m_backgroundOwner) {
        m_backgroundOwner->DrawBackground(dc, child ? child : this);
        return;
    }
    const DCStateGuard state(dc);
    if (child) {
        RECT childClient = {};
        child->GetClientRect(&childClient);
        dc->IntersectClipRect(&childClient);
        if (m_theme)
            m_themedChildren.insert(child->m_hWnd);
    }
    RECT client = {};
    GetClientRect(&client);
    if (m_gradient) {
        RECT band = client;
        if (child) {
            // In the child's coordinates, so the gradient lines up across controls.
            RECT childRect = {};
            GetChildRect(*child, &childRect);
            ::OffsetRect(&band, -childRect.left, -childRect.top);
        }
        if (::IsRectEmpty(&band))
            return;
        if (!dc->IsPrinting() || (dc->GetDeviceCaps(SHADEBLENDCAPS) & SB_GRAD_RECT))
            FillSmoothVerticalGradient(dc, band, m_gradientTop, m_gradientBottom);
        else
            FillVerticalGradient(dc, band, m_gradientTop, m_gradientBottom);
    } else if (m_theme && ::IsThemeActive()) {
        DrawThemedBackground(m_theme, this, dc, m_themePart, child);
    } else {
        dc->FillSolidRect(&client, ::GetSysColor(m_backgroundColor));
    }
}

void SizingDialog::PaintContent(CDC*) {}

}  // namespace GUI
