#include "ThemedBackground.h"

namespace GUI {

bool DrawThemedBackground(HTHEME theme, CWnd* wnd, CDC* dc, int part, CWnd* child)
{
    if (!theme || !::IsThemeActive())
        return false;
    RECT area;
    wnd->GetClientRect(&area);
    if (child)
        ::MapWindowPoints(wnd->GetSafeHwnd(), child->GetSafeHwnd(), reinterpret_cast<POINT*>(&area), 2);
    if (::IsThemeBackgroundPartiallyTransparent(theme, part, 0))
        ::DrawThemeParentBackground(wnd->GetSafeHwnd(), dc->GetSafeHdc(), &area);
    ::DrawThemeBackground(theme, dc->GetSafeHdc(), part, 0, &area, nullptr);
    return true;
}

}  // namespace GUI
