/*
 * Routes uxtheme calls through static functions that forward to the system and record the outcome
 * in the watching object. Openings go into a list and a count per handle; successful closes lower
 * that count, and the sum is what is still held.
 */
#include "ThemeCalls.h"

#include <type_traits>

namespace {

// The replacements are plain functions without an object argument, so they find their records
// through this pointer.
ThemeCalls* s_watching = nullptr;

}  // namespace

ThemeCalls::ThemeCalls(VisualStyles styles)
    : m_open("uxtheme.dll", "OpenThemeData", reinterpret_cast<void*>(&OpenThemeDataNoted)),
      m_close("uxtheme.dll", "CloseThemeData", reinterpret_cast<void*>(&CloseThemeDataNoted))
{
    // The casts to void* drop the signatures; these checks stop the build if one differs from the
    // real function.
    static_assert(std::is_same_v<decltype(&OpenThemeDataNoted), decltype(&::OpenThemeData)>);
    static_assert(std::is_same_v<decltype(&CloseThemeDataNoted), decltype(&::CloseThemeData)>);
    static_assert(std::is_same_v<decltype(&VisualStylesOff), decltype(&::IsThemeActive)>);
    if (styles == VisualStyles::Off)
        m_isThemeActive = std::make_unique<TestSupport::ImportReplacement>("uxtheme.dll", "IsThemeActive",
                                                                           reinterpret_cast<void*>(&VisualStylesOff));
    s_watching = this;
}

ThemeCalls::~ThemeCalls()
{
    s_watching = nullptr;
}

int ThemeCalls::Held() const
{
    int held = 0;
    for (const auto& [theme, count] : m_held)
        held += count;
    return held;
}

HTHEME WINAPI ThemeCalls::OpenThemeDataNoted(HWND window, LPCWSTR classList)
{
    const auto original = reinterpret_cast<decltype(&::OpenThemeData)>(s_watching->m_open.Original());
    const HTHEME theme = original(window, classList);
    s_watching->m_openings.push_back({window, classList ? classList : L"", theme});
    // A null theme is listed as an opening but needs no close.
    if (theme)
        ++s_watching->m_held[theme];
    return theme;
}

HRESULT WINAPI ThemeCalls::CloseThemeDataNoted(HTHEME theme)
{
    const auto original = reinterpret_cast<decltype(&::CloseThemeData)>(s_watching->m_close.Original());
    const HRESULT result = original(theme);
    // A handle opened before the watch began is not counted either way.
    const auto held = s_watching->m_held.find(theme);
    // Opened twice and closed once, a handle goes from 2 to 1, so Held() returns 1.
    if (result == S_OK && held != s_watching->m_held.end() && held->second > 0)
        --held->second;
    return result;
}

BOOL WINAPI ThemeCalls::VisualStylesOff()
{
    return FALSE;
}
