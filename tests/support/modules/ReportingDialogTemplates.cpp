#include "ReportingDialogTemplates.h"

#include "DialogTemplate.h"

#include "base/TextConversion.h"
#include "support/gui/RectExpectations.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

namespace TestSupport {

namespace {

// Window class names compare without regard to case (resource compilers differ in the
// case they store).
bool SameClassName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

const DialogItemTemplate* FindItem(const DialogTemplate& dialog, const std::wstring& className)
{
    for (const DialogItemTemplate& item : dialog.items) {
        if (SameClassName(item.className, className))
            return &item;
    }
    return nullptr;
}

DialogTemplate ReadTemplate(const ModuleResources& module, WORD id)
{
    const std::string bytes = module.Resource(RT_DIALOG, MAKEINTRESOURCEW(id));
    if (bytes.empty())
        throw std::runtime_error("no dialog template " + std::to_string(id));
    return ParseDialogTemplate(bytes);
}

// Both dialogs use the same font and show in the taskbar.
void ExpectFrame(const DialogTemplate& dialog, const std::wstring& caption, const RECT& rect, DWORD style)
{
    EXPECT_EQ(caption, dialog.caption);
    EXPECT_EQ(8, dialog.pointSize);
    EXPECT_EQ(L"MS Shell Dlg", dialog.fontName);
    EXPECT_EQ(rect, dialog.rect);
    EXPECT_EQ(style, dialog.style & ~WS_VISIBLE) << std::hex << dialog.style;
    EXPECT_EQ(DWORD(WS_EX_APPWINDOW), dialog.exStyle);
}

// One control of the error dialog as the template must hold it.
struct ExpectedControl {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    RECT rect;
    DWORD style;  // beyond WS_CHILD | WS_VISIBLE
};

void PrintTo(const ExpectedControl& control, std::ostream* os)
{
    *os << "control " << control.id;
}

const ExpectedControl kExceptionDlgControls[] = {
    {IDOK, L"Button", L"OK", {254, 7, 304, 21}, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS},
    {1006,
     L"Button",
     L"&Tell Corvane Limited about this error so they can fix it",
     {37, 23, 247, 35},
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {1007,
     L"Button",
     L"&Let me know when you have a fix or more information:",
     {37, 40, 247, 52},
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {1009, L"Static", L"&Email Address:", {48, 58, 96, 66}, SS_LEFT | WS_GROUP | WS_CLIPSIBLINGS},
    {1008, L"Edit", L"", {102, 56, 244, 68}, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {-1, L"Static", L"&Technical Details:", {37, 78, 93, 86}, SS_LEFT | WS_GROUP | WS_CLIPSIBLINGS},
    {1001,
     L"Edit",
     L"",
     {37, 89, 244, 191},
     WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_CLIPSIBLINGS},
    {IDCANCEL, L"Button", L"&Exit", {254, 24, 304, 38}, BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS},
    {1002, L"Static", L"", {6, 6, 26, 26}, SS_ICON | WS_CLIPSIBLINGS},
    {1005, L"Static", L"Error Prompt:", {37, 8, 247, 16}, SS_LEFTNOWORDWRAP | WS_GROUP | WS_CLIPSIBLINGS},
};

}  // namespace

void ExpectExceptionDlgTemplate(const ModuleResources& module)
{
    const DialogTemplate dialog = ReadTemplate(module, 1801);
    // No caption text, and no WS_SYSMENU: the dialog has no system menu.
    ExpectFrame(dialog, L"", {0, 0, 313, 197},
                WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | DS_CENTER |
                    DS_SETFOREGROUND | DS_SETFONT | DS_FIXEDSYS);
    ASSERT_EQ(std::size(kExceptionDlgControls), dialog.items.size());
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const ExpectedControl& expected = kExceptionDlgControls[i];
        const DialogItemTemplate& item = dialog.items[i];
        SCOPED_TRACE(testing::PrintToString(expected));
        EXPECT_EQ(expected.id, item.id);
        EXPECT_TRUE(SameClassName(expected.className, item.className)) << Util::WideToUtf8(item.className);
        EXPECT_EQ(expected.text, item.text);
        EXPECT_EQ(expected.rect, item.rect);
        EXPECT_EQ(expected.style | WS_CHILD | WS_VISIBLE, item.style) << std::hex << item.style;
    }
}

void ExpectUploadProgressTemplate(const ModuleResources& module)
{
    const DialogTemplate dialog = ReadTemplate(module, 1806);
    // Without WS_THICKFRAME: not resizable.
    ExpectFrame(dialog, L"Sending Error To Corvane Limited", {0, 0, 216, 73},
                WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | DS_MODALFRAME | DS_CENTER |
                    DS_SETFOREGROUND | DS_SETFONT | DS_FIXEDSYS);
    ASSERT_EQ(3u, dialog.items.size());

    const DialogItemTemplate* cancel = FindItem(dialog, L"Button");
    ASSERT_NE(nullptr, cancel);
    EXPECT_EQ(IDCANCEL, cancel->id);
    EXPECT_EQ(L"&Cancel", cancel->text);
    EXPECT_EQ(DWORD(BS_DEFPUSHBUTTON), cancel->style & 0xF);
    EXPECT_TRUE(cancel->style & WS_TABSTOP);
    EXPECT_EQ((RECT{83, 53, 133, 67}), cancel->rect);

    const DialogItemTemplate* prompt = FindItem(dialog, L"Static");
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ(-1, prompt->id);
    EXPECT_EQ(L"Please wait while the error is sent over a secure connection:", prompt->text);
    EXPECT_EQ(DWORD(SS_LEFTNOWORDWRAP), prompt->style & SS_TYPEMASK);
    EXPECT_EQ((RECT{8, 7, 204, 15}), prompt->rect);

    const DialogItemTemplate* bar = FindItem(dialog, PROGRESS_CLASSW);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(1010, bar->id);
    EXPECT_EQ(L"", bar->text);
    EXPECT_TRUE(bar->style & WS_BORDER);
    EXPECT_EQ((RECT{7, 24, 209, 41}), bar->rect);
}

}  // namespace TestSupport
