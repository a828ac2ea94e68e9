/*
 * Checks the upload progress dialog stored in a module's resources against its expected caption,
 * font, styles, controls and positions. The raw template is parsed once, and each control is then
 * looked up by window class. The ASSERT checks leave the function at once, which keeps the later
 * lines from using an empty template or a null control; the EXPECT checks report a mismatch and go
 * on.
 */
#include "ReportingDialogTemplates.h"

#include "DialogTemplate.h"
#include "RectExpectations.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace TestSupport {

namespace {

// Window class names compare without regard to case (resource compilers differ in the
// case they store).
const DialogItemTemplate* FindItem(const DialogTemplate& dialog, const std::wstring& className)
{
    for (const DialogItemTemplate& item : dialog.items) {
        // The length -1 marks null-terminated strings, and TRUE makes the comparison ignore case.
        if (::CompareStringOrdinal(item.className.c_str(), -1, className.c_str(), -1, TRUE) == CSTR_EQUAL)
            return &item;
    }
    return nullptr;
}

}  // namespace

void ExpectUploadProgressTemplate(const ModuleResources& module)
{
    const std::string bytes = module.Resource(RT_DIALOG, MAKEINTRESOURCEW(1806));
    ASSERT_FALSE(bytes.empty()) << "no dialog template 1806";
    const DialogTemplate dialog = ParseDialogTemplate(bytes);

    EXPECT_EQ(L"Sending Error To Corvane Limited", dialog.caption);
    EXPECT_EQ(8, dialog.pointSize);
    EXPECT_EQ(L"MS Shell Dlg", dialog.fontName);
    EXPECT_EQ((RECT{0, 0, 216, 73}), dialog.rect);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | DS_MODALFRAME | DS_CENTER |
                        DS_SETFOREGROUND | DS_SETFONT | DS_FIXEDSYS;
    // WS_VISIBLE is masked out, so the template may carry it or not; the other style bits must
    // match exactly.
    EXPECT_EQ(style, dialog.style & ~WS_VISIBLE) << std::hex << dialog.style;
    EXPECT_EQ(0u, dialog.style & WS_THICKFRAME) << "not resizable";
    EXPECT_EQ(DWORD(WS_EX_APPWINDOW), dialog.exStyle);
    // FindItem returns the first match, so this count matters: three items and three different
    // classes found below mean that each class occurs exactly once.
    ASSERT_EQ(3u, dialog.items.size());

    const DialogItemTemplate* cancel = FindItem(dialog, L"Button");
    ASSERT_NE(nullptr, cancel);
    EXPECT_EQ(IDCANCEL, cancel->id);
    EXPECT_EQ(L"&Cancel", cancel->text);
    // The low four bits of a button's style hold its type; the remaining bits are flags such as
    // WS_TABSTOP.
    EXPECT_EQ(DWORD(BS_DEFPUSHBUTTON), cancel->style & 0xF);
    EXPECT_TRUE(cancel->style & WS_TABSTOP);
    // Left, top, right, bottom: 50 wide and 14 high, centred at 108 in the 216 wide dialog.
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
