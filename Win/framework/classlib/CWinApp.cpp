/*
 * Records the module's current application, runs its message loop and counts nested wait cursors.
 * A later constructor replaces the record, and a destructor clears it only while it still names
 * that object. Run ends through ExitInstance, whose base version returns m_quitCode.
 */
#include "CWinApp.h"

#include "CWnd.h"

namespace {

// One per module: the static library is linked into each binary separately.
CWinApp* s_currentApp = nullptr;

}  // namespace

CWinApp::CWinApp(const wchar_t* appName) : m_appName(appName ? appName : L"")
{
    s_currentApp = this;
}

CWinApp::~CWinApp()
{
    if (s_currentApp == this)
        s_currentApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return m_quitCode;
}

int CWinApp::Run()
{
    if (m_mainWnd) {
        MSG msg;
        BOOL got;
        while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1) {
            if (m_mainWnd->PreTranslateMessage(&msg))
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // Only WM_QUIT carries an exit code; after a GetMessageW error (-1) m_quitCode keeps its
        // value.
        if (got == 0)
            m_quitCode = static_cast<int>(msg.wParam);
    }
    return ExitInstance();
}

void CWinApp::BeginWaitCursor()
{
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // Only the outermost call saves the cursor; a nested one would save the wait cursor itself,
    // and EndWaitCursor would then restore that.
    if (m_waitCursorCount++ == 0)
        m_cursorBeforeWait = previous;
}

void CWinApp::EndWaitCursor()
{
    if (m_waitCursorCount == 0)
        return;
    if (--m_waitCursorCount == 0)
        ::SetCursor(m_cursorBeforeWait);
}

CWinApp* CWinApp::GetCurrent()
{
    return s_currentApp;
}

std::wstring CWinApp::GetCurrentAppName()
{
    return s_currentApp ? s_currentApp->GetAppName() : std::wstring();
}

void CWinApp::ClearCurrentApp()
{
    s_currentApp = nullptr;
}
