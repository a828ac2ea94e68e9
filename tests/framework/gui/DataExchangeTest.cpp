/*
 * Drives the exchange helpers in both directions between variables and real controls. The fixture
 * builds a popup with an edit and a three-state check box, and each test wraps that popup in a
 * CDataExchange whose second argument picks the direction: TRUE saves from control to variable,
 * FALSE loads the other way. Results are checked on the receiving side, and ids without a control
 * must throw.
 */
#include "TestWindow.h"

#include "gui/DataExchange.h"
#include "support/checks/ExpectThrows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

const int kEditId = 10;
const int kCheckId = 11;

// A window with an edit control and a three-state check box, as a dialog has them.
class DataExchangeWindow : public testing::Test {
protected:
    // The popup has to be made first because both controls take its handle as their parent; the
    // declaration order of the members decides this.
    DataExchangeWindow()
        : m_dialog(L"STATIC", WS_POPUP, {0, 0, 200, 100}),
          m_edit(L"EDIT", WS_CHILD, {0, 0, 150, 20}, m_dialog.Get(), kEditId),
          m_check(L"BUTTON", WS_CHILD | BS_AUTO3STATE, {0, 30, 150, 20}, m_dialog.Get(), kCheckId)
    {
    }

    LRESULT CheckState() const { return ::SendMessageW(m_check.Get(), BM_GETCHECK, 0, 0); }
    void SetCheckState(WPARAM state) { ::SendMessageW(m_check.Get(), BM_SETCHECK, state, 0); }

    TestWindow m_dialog;
    TestWindow m_edit;
    TestWindow m_check;
};

struct SavedCheckCase {
    const char* name;
    WPARAM boxState;
    bool saved;
};

const SavedCheckCase kSavedCheckCases[] = {
    {"a checked box saves true", BST_CHECKED, true},
    {"a cleared box saves false", BST_UNCHECKED, false},
    {"an indeterminate box saves false", BST_INDETERMINATE, false},
};

TEST_F(DataExchangeWindow, CheckBoolSavesTrueOnlyForACheckedBox)
{
    CDataExchange dx(&m_dialog.Wnd(), TRUE);
    for (const SavedCheckCase& row : kSavedCheckCases) {
        SCOPED_TRACE(row.name);
        SetCheckState(row.boxState);
        ASSERT_EQ(static_cast<LRESULT>(row.boxState), CheckState());
        // Starts as the opposite of the expected result, so a helper that writes nothing fails the
        // row.
        bool value = !row.saved;
        GUI::DDX_CheckBool(&dx, kCheckId, value);
        EXPECT_EQ(row.saved, value);
    }
}

TEST_F(DataExchangeWindow, CheckBoolLoadsCheckedOrClearedAlsoOverAnIndeterminateBox)
{
    CDataExchange dx(&m_dialog.Wnd(), FALSE);
    SetCheckState(BST_INDETERMINATE);
    bool value = true;
    GUI::DDX_CheckBool(&dx, kCheckId, value);
    EXPECT_EQ(BST_CHECKED, CheckState());
    // Put back to the third state, so the second load also has to replace something that is
    // neither of its own results.
    SetCheckState(BST_INDETERMINATE);
    value = false;
    GUI::DDX_CheckBool(&dx, kCheckId, value);
    EXPECT_EQ(BST_UNCHECKED, CheckState());
}

TEST_F(DataExchangeWindow, TextStringLoadsIntoTheEditAndSavesWhatItHolds)
{
    std::wstring value = L"loaded \u00E9t\u00E9";
    CDataExchange load(&m_dialog.Wnd(), FALSE);
    GUI::DDX_TextString(&load, kEditId, value);
    wchar_t shown[64] = {};
    ::GetWindowTextW(m_edit.Get(), shown, 64);
    EXPECT_EQ(value, shown);

    CDataExchange save(&m_dialog.Wnd(), TRUE);
    ::SetWindowTextW(m_edit.Get(), L"typed");
    GUI::DDX_TextString(&save, kEditId, value);
    EXPECT_EQ(L"typed", value);
    ::SetWindowTextW(m_edit.Get(), L"");
    // The variable still holds "typed" here, so an empty edit has to clear it.
    GUI::DDX_TextString(&save, kEditId, value);
    EXPECT_EQ(L"", value);
}

TEST_F(DataExchangeWindow, AMissingControlThrowsTheLookupFailure)
{
    CDataExchange dx(&m_dialog.Wnd(), TRUE);
    std::wstring text;
    bool checked = false;
    // Neither 99 nor 98 belongs to a child of the popup, and the message must name the id asked
    // for.
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { GUI::DDX_TextString(&dx, 99, text); },
                                                                "Dialog control not found: id = 99"));
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { GUI::DDX_CheckBool(&dx, 98, checked); },
                                                                "Dialog control not found: id = 98"));
}

}  // namespace
