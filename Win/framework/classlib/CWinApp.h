// The application object: one per module (program or DLL), constructed as a static
// object. The entry paths of AppEntryPoints.h find it through the current-application
// record and drive InitInstance, Run and ExitInstance.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CWinApp {
public:
    // Becomes the module's current application.
    explicit CWinApp(const wchar_t* appName = nullptr);
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    // Clears the current-application record when it still names this object.
    virtual ~CWinApp();

    // Start-up; FALSE ends the application at once (after ExitInstance). Base: TRUE.
    virtual BOOL InitInstance();
    // Shut-down; returns the exit code. Base: the code of the WM_QUIT that ended Run's
    // message loop, else 0.
    virtual int ExitInstance();
    // The program's main loop. Base: without a main window ends at once; otherwise
    // dispatches messages until WM_QUIT. Then returns ExitInstance().
    virtual int Run();

    const std::wstring& GetAppName() const { return m_appName; }
    HINSTANCE GetInstanceHandle() const { return m_instance; }
    void SetInstanceHandle(HINSTANCE instance) { m_instance = instance; }
    // The main window, not owned; null when the application has none.
    CWnd* GetMainWnd() const { return m_mainWnd; }
    void SetMainWnd(CWnd* mainWnd) { m_mainWnd = mainWnd; }

    // Nested calls count; the wait cursor shows while the count is above 0 and the
    // cursor from before the first call comes back when it returns to 0. An End
    // without a Begin changes nothing.
    void BeginWaitCursor();
    void EndWaitCursor();
    int GetWaitCursorCount() const { return m_waitCursorCount; }

    // The module's current application, or null.
    static CWinApp* GetCurrent();
    // The current application's name; empty without one.
    static std::wstring GetCurrentAppName();

protected:
    // Forgets the current application, so that the DLL entry path does not run
    // ExitInstance on process detach (for a derived class that ran it itself).
    static void ClearCurrentApp();

private:
    friend BOOL AppDllMain(HINSTANCE instance, DWORD reason);

    std::wstring m_appName;
    HINSTANCE m_instance = nullptr;
    CWnd* m_mainWnd = nullptr;
    int m_waitCursorCount = 0;
    HCURSOR m_cursorBeforeWait = nullptr;
    int m_quitCode = 0;
};
