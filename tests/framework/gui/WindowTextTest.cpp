#include "TestWindow.h"

#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "gui/WindowText.h"
#include "support/checks/ExpectThrows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

const RECT kRect = {0, 0, 60, 20};

// Counts the text queries it receives, and can be told to report a text length but then
// give no text, failing with ERROR_ACCESS_DENIED.
class TextQueryCounter : public CWnd {
public:
    int textQueries = 0;
    bool failTextQuery = false;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (failTextQuery && message == WM_GETTEXTLENGTH) {
            *result = 5;
            return TRUE;
        }
        if (message == WM_GETTEXT) {
            ++textQueries;
            if (failTextQuery) {
                ::SetLastError(ERROR_ACCESS_DENIED);
                *result = 0;
                return TRUE;
            }
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

// The handle as the invalid-handle text prints it, formatted here independently.
std::string HexAtPointerWidth(HWND window)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return text;
}

TEST(WindowText, NullHandleThrowsTheInvalidHandleTextWithAZeroHandleAtPointerWidth)
{
#ifdef _WIN64
    const char* expected = "GetWindowText(0x0000000000000000) failed due to invalid window handle";
#else
    const char* expected = "GetWindowText(0x00000000) failed due to invalid window handle";
#endif
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([] { GUI::GetWindowTextString(nullptr); }, expected));
}

TEST(WindowText, DestroyedWindowThrowsTheInvalidHandleTextNamingTheHandle)
{
    const HWND gone = DestroyedWindowHandle();
    const std::string expected =
        "GetWindowText(0x" + HexAtPointerWidth(gone) + ") failed due to invalid window handle";
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { GUI::GetWindowTextString(gone); }, expected));
}

TEST(WindowText, EmptyTitleGivesAnEmptyTextWithoutAskingForIt)
{
    TestWindow window(L"STATIC", WS_POPUP, kRect);
    TextQueryCounter counter;
    ASSERT_TRUE(counter.SubclassWindow(window.Get()));
    EXPECT_EQ(L"", GUI::GetWindowTextString(window.Get()));
    EXPECT_EQ(0, counter.textQueries);
    counter.Detach();
}

TEST(WindowText, TextSetIsTheTextRead)
{
    TestWindow window(L"STATIC", WS_POPUP, kRect);
    const std::wstring text = L"Gr\u00FC\u00DFe \u2013 \U0001F600 42";
    GUI::SetWindowTextString(window.Get(), text);
    EXPECT_EQ(text, GUI::GetWindowTextString(window.Get()));
    GUI::SetWindowTextString(window.Get(), L"");
    EXPECT_EQ(L"", GUI::GetWindowTextString(window.Get()));
}

TEST(WindowText, TextThatCannotBeReadThrowsWithTheLastError)
{
    TestWindow window(L"STATIC", WS_POPUP, kRect, nullptr, 0, L"title");
    TextQueryCounter counter;
    counter.failTextQuery = true;
    ASSERT_TRUE(counter.SubclassWindow(window.Get()));
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [&] { GUI::GetWindowTextString(window.Get()); },
        Util::FormatErrorText(L"GetWindowText failed", ERROR_ACCESS_DENIED)));
    EXPECT_EQ(1, counter.textQueries);
    counter.Detach();
}

TEST(WindowText, SetWindowTextStringOnAWindowThatIsGoneThrowsWithTheLastError)
{
    const HWND gone = DestroyedWindowHandle();
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [&] { GUI::SetWindowTextString(gone, L"text"); },
        Util::FormatErrorText(L"SetWindowText failed", ERROR_INVALID_WINDOW_HANDLE)));
}

TEST(WindowText, ClassNameIsTheNameTheClassWasRegisteredUnder)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"GuiHelpersTestClass_MixedCase";
    ASSERT_NE(0, ::RegisterClassW(&windowClass));
    {
        TestWindow registered(windowClass.lpszClassName, WS_POPUP, kRect);
        EXPECT_EQ(L"GuiHelpersTestClass_MixedCase", GUI::GetWindowClassName(registered.Get()));
    }
    ::UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);

    TestWindow button(L"BUTTON", WS_POPUP, kRect);
    EXPECT_EQ(L"Button", GUI::GetWindowClassName(button.Get()));
}

TEST(WindowText, ClassNameOfAWindowThatIsGoneThrowsWithTheLastError)
{
    const HWND gone = DestroyedWindowHandle();
    // The code is the one the system gives for that handle (Windows and Wine differ).
    wchar_t name[8];
    ASSERT_EQ(0, ::GetClassNameW(gone, name, 8));
    const DWORD error = ::GetLastError();
    ASSERT_NE(0u, error);
    EXPECT_TRUE(TestSupport::ThrowsWithText<Util::Win32Exception>(
        [&] { GUI::GetWindowClassName(gone); }, Util::FormatErrorText(L"Failed to get class name", error)));
}

}  // namespace
