// The visual-style themes this program opens and closes, watched through its imports of
// uxtheme for an object's lifetime: a test sees which theme class a window asked for and
// whether every handle was given back. The calls still reach the system; with
// VisualStyles::Off the program is told that visual styles are switched off, as they are
// in Windows' classic look.
#pragma once

#include "support/processes/ImportReplacement.h"

#include <windows.h>
#include <uxtheme.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class ThemeCalls {
public:
    enum class VisualStyles { AsTheSystemHasThem, Off };

    struct Opening {
        HWND window;
        std::wstring themeClass;
        HTHEME theme;  // null: the system had no theme for the class
    };

    // Only one object at a time.
    explicit ThemeCalls(VisualStyles styles);
    ~ThemeCalls();
    ThemeCalls(const ThemeCalls&) = delete;
    ThemeCalls& operator=(const ThemeCalls&) = delete;

    // Every OpenThemeData call, in order.
    const std::vector<Opening>& Openings() const { return m_openings; }
    // How many of the opened handles are not closed yet. The system may hand out one
    // handle for a class twice: each opening needs its own close.
    int Held() const;

private:
    static HTHEME WINAPI OpenThemeDataNoted(HWND window, LPCWSTR classList);
    static HRESULT WINAPI CloseThemeDataNoted(HTHEME theme);
    static BOOL WINAPI VisualStylesOff();

    TestSupport::ImportReplacement m_open;
    TestSupport::ImportReplacement m_close;
    std::unique_ptr<TestSupport::ImportReplacement> m_isThemeActive;
    std::vector<Opening> m_openings;
    std::map<HTHEME, int> m_held;
};
