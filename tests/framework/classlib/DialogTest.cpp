// Modal dialogs from a test template, driven from a timer inside their own loop as a
// user would drive them: keys posted to the focused control, EndDialog, WM_QUIT. A
// watchdog timer ends every dialog after 10 s, so no test can hang.
#include "DialogTestIds.h"

#include "classlib/CDialog.h"
#include "support/gui/DialogScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A dialog that a test steers through its hooks. DoModal blocks, so a test sets onStep beforehand;
// the step timer then calls it from inside the modal loop, where it can post keys, end the dialog
// or read state. What the dialog saw stays in its members and can be checked after DoModal has
// returned.
class ScriptedDialog : public CDialog {
public:
    using Action = std::function<void(ScriptedDialog&)>;

    explicit ScriptedDialog(UINT templateId = IDD_TEST_DIALOG, CWnd* parent = nullptr) : CDialog(templateId, parent)
    {
    }

    Action onInit;  // after the base OnInitDialog
    Action onStep;  // once, from the step timer a few milliseconds after start-up

    std::wstring memberText;  // exchanged with the edit control
    std::wstring textAfterInit;
    std::vector<std::pair<UINT, WPARAM>> keyMessages;  // seen by PreTranslateMessage
    CWnd m_edit;

    BOOL OnInitDialog() override
    {
        // The base call comes first because it runs the data exchange that binds m_edit and writes
        // memberText into it; only then does EditText return something useful.
        const BOOL result = CDialog::OnInitDialog();
        textAfterInit = EditText();
        TestSupport::StartDialogScript(*this, 10000);
        if (onInit)
            onInit(*this);
        return result;
    }

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Keys are noted before the base class sees them, since it may consume a message such as
        // Escape or Enter.
        if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
            keyMessages.emplace_back(msg->message, msg->wParam);
        return CDialog::PreTranslateMessage(msg);
    }

    // The key is posted, not sent, so that it passes through the message queue and reaches
    // PreTranslateMessage. The last argument is a repeat count of one.
    void PostKey(WPARAM key) const { ::PostMessageW(m_edit.m_hWnd, WM_KEYDOWN, key, 1); }

    std::wstring EditText() const
    {
        // Text beyond 255 characters is cut, as one place is kept for the terminator.
        wchar_t text[256] = {};
        m_edit.GetWindowText(text, 256);
        return text;
    }

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        // The control is bound before either direction of the exchange, because both go through
        // m_edit.
        DDX_Control(dx, IDC_TEST_EDIT, m_edit);
        if (dx->m_bSaveAndValidate)
            memberText = EditText();
        else
            m_edit.SetWindowText(memberText.c_str());
    }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // A true result means the message belonged to the script and must not go on to the dialog.
        // The callback tests onStep first because calling an empty std::function throws.
        if (TestSupport::HandleDialogScriptTimer(*this, message, wParam, [this] {
                if (onStep)
                    onStep(*this);
            })) {
            *result = 0;
            return TRUE;
        }
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
};

bool Saw(const ScriptedDialog& dialog, UINT message, WPARAM key)
{
    for (const auto& seen : dialog.keyMessages) {
        if (seen.first == message && seen.second == key)
            return true;
    }
    return false;
}

TEST(Dialog, DoModalReturnsWhatEndDialogGave)
{
    ScriptedDialog dialog;
    dialog.onStep = [](ScriptedDialog& d) { d.EndDialog(42); };
    EXPECT_EQ(42, dialog.DoModal());
    // The object outlives its window, so the handle has to be cleared by the time DoModal returns.
    EXPECT_EQ(nullptr, dialog.m_hWnd);
}

TEST(Dialog, EscapeKeyReachesPreTranslateMessageAndCancels)
{
    ScriptedDialog dialog;
    dialog.onStep = [](ScriptedDialog& d) { d.PostKey(VK_ESCAPE); };
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(Saw(dialog, WM_KEYDOWN, VK_ESCAPE));
}

TEST(Dialog, EnterKeyRunsOnOkWhichReadsTheControlsIntoTheMembers)
{
    // The text goes both ways: "before" moves from the member to the control at start-up, the step
    // replaces it with "typed", and Enter brings that back into the member.
    ScriptedDialog dialog;
    dialog.memberText = L"before";
    dialog.onStep = [](ScriptedDialog& d) {
        d.m_edit.SetWindowText(L"typed");
        d.PostKey(VK_RETURN);
    };
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(Saw(dialog, WM_KEYDOWN, VK_RETURN));
    EXPECT_EQ(L"before", dialog.textAfterInit);
    EXPECT_EQ(L"typed", dialog.memberText);
    // The bound control let go of its window when the dialog was destroyed.
    EXPECT_EQ(nullptr, dialog.m_edit.m_hWnd);
}

TEST(Dialog, WrappersOfTheDialogsControlsGoWhenTheLoopEnds)
{
    // A window of this thread that outlives the dialog keeps its wrapper.
    HWND survivor = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, survivor);
    CWnd* survivorWrapper = CWnd::FromHandle(survivor);
    // Counted after the survivor got its wrapper, so that wrapper is part of both counts and must
    // not be swept away with those of the dialog.
    const std::size_t before = CWnd::CountTemporaryWrappers();
    std::size_t whileRunning = 0;
    ScriptedDialog dialog;
    dialog.onStep = [&](ScriptedDialog& d) {
        d.GetDlgItem(IDOK);
        d.GetDlgItem(IDCANCEL);
        whileRunning = CWnd::CountTemporaryWrappers();
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(IDOK, dialog.DoModal());
    // The two GetDlgItem calls add one wrapper each. The bound m_edit is not a temporary wrapper
    // and does not count.
    EXPECT_EQ(before + 2, whileRunning);
    EXPECT_EQ(before, CWnd::CountTemporaryWrappers());
    EXPECT_EQ(survivorWrapper, CWnd::FromHandle(survivor));
    EXPECT_EQ(survivor, survivorWrapper->m_hWnd);
    ::DestroyWindow(survivor);
}

TEST(Dialog, MissingTemplateGivesMinusOne)
{
    ScriptedDialog dialog(4321);
    const INT_PTR result = dialog.DoModal();
    // Read straight after DoModal, before the checks below can make calls that change it.
    const DWORD error = ::GetLastError();
    EXPECT_EQ(-1, result);
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), error);
}

TEST(Dialog, OwnerIsDisabledOnlyWhileTheDialogRuns)
{
    HWND ownerWindow = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                         nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, ownerWindow);
    CWnd owner;
    owner.Attach(ownerWindow);
    ScriptedDialog dialog(IDD_TEST_DIALOG, &owner);
    // The start values are the opposite of what is expected, so the test fails if the step never
    // runs.
    BOOL ownerEnabledWhileRunning = TRUE;
    HWND dialogOwner = nullptr;
    dialog.onStep = [&](ScriptedDialog& d) {
        ownerEnabledWhileRunning = owner.IsWindowEnabled();
        dialogOwner = ::GetWindow(d.m_hWnd, GW_OWNER);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_FALSE(ownerEnabledWhileRunning);
    EXPECT_EQ(ownerWindow, dialogOwner);
    // The owner must be usable again once the dialog has gone, or its window would stay dead to
    // input.
    EXPECT_TRUE(owner.IsWindowEnabled());
    owner.DestroyWindow();
}

TEST(Dialog, DestroyedWindowEndsTheLoopWithMinusOne)
{
    ScriptedDialog dialog;
    // The window goes without EndDialog, so there is no result to hand back and DoModal gives the
    // same -1 as for a missing template.
    dialog.onStep = [](ScriptedDialog& d) { d.DestroyWindow(); };
    EXPECT_EQ(-1, dialog.DoModal());
}

TEST(Dialog, QuitMessageEndsTheLoopAndIsPostedAgain)
{
    ScriptedDialog dialog;
    dialog.onStep = [](ScriptedDialog&) { ::PostQuitMessage(3); };
    EXPECT_EQ(-1, dialog.DoModal());
    MSG msg = {};
    // The modal loop took the quit message, so it has to post it again for the loop outside, with
    // the exit code 3 intact. PM_REMOVE takes it off the queue here, as it would otherwise end the
    // loop of a later dialog test.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
}

}  // namespace
