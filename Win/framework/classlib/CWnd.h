// A window seen through a C++ object. A CWnd either wraps a handle (Attach) or also
// receives the window's messages (SubclassWindow): every message then goes to
// WindowProc, which offers it to the virtual OnWndMsg. Derived classes handle what
// they need in OnWndMsg, usually with a switch, and pass everything else on to their
// base class's OnWndMsg explicitly; what no class handles gets the window's default
// processing (DefWindowProc, or Default() from inside a handler).
//
// The handle-to-object maps are kept per thread: use a CWnd on the thread that
// attached it. Destroying a CWnd never destroys its window; a subclassed CWnd must
// live until its window is destroyed or detached, and is not deleted from inside one
// of its own handlers.
#pragma once

#include <windows.h>

#include <cstddef>

class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    // The wrapped window; null when none.
    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Wraps `window` (not null, not wrapped by another object). FALSE when not possible.
    BOOL Attach(HWND window);
    // Stops wrapping (and receiving messages) and returns the handle.
    HWND Detach();
    // Attach, and route the window's messages through WindowProc until it is destroyed.
    BOOL SubclassWindow(HWND window);

    // The object wrapping `window`; for a window without one, a wrapper owned by the
    // calling thread that lives as long as the thread. Null for a null handle.
    static CWnd* FromHandle(HWND window);
    // Only an object that was attached; otherwise null.
    static CWnd* FromHandlePermanent(HWND window);
    // Deletes the calling thread's wrappers of windows that no longer exist. A modal loop
    // calls it as it ends, so that a long-lived thread showing many dialogs keeps wrappers
    // of live windows only. A wrapper of a destroyed window must not be used afterwards.
    static void DeleteTemporaryWrappersOfDestroyedWindows();
    // How many wrappers the calling thread holds for windows without an object of their own.
    static std::size_t CountTemporaryWrappers();

    // Child with that control id, or null.
    CWnd* GetDlgItem(int id) const;
    // Parent (or owner, as GetParent reports it), or null.
    CWnd* GetParent() const;
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

    BOOL GetWindowRect(LPRECT rect) const { return ::GetWindowRect(m_hWnd, rect); }
    BOOL GetClientRect(LPRECT rect) const { return ::GetClientRect(m_hWnd, rect); }
    void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
    void ClientToScreen(LPRECT rect) const;

    BOOL SetWindowText(LPCWSTR text) { return ::SetWindowTextW(m_hWnd, text); }
    int GetWindowText(LPWSTR buffer, int maxChars) const { return ::GetWindowTextW(m_hWnd, buffer, maxChars); }
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }

    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
    }
    BOOL Invalidate(BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs) { return ::SetTimer(m_hWnd, id, elapseMs, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    BOOL DestroyWindow();

    // Offered each message of a message loop before it is dispatched; TRUE means it
    // was handled and is not dispatched. Base: FALSE.
    virtual BOOL PreTranslateMessage(MSG* msg);

protected:
    // Handles one message of a subclassed window: OnWndMsg, and DefWindowProc when
    // OnWndMsg did not handle it.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Returns TRUE when the message was handled, with its result in *result. Base:
    // handles nothing.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The window's own processing from before it was subclassed, else the system's.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc for the message being handled right now.
    LRESULT Default();

    // Runs WindowProc for one message, with that message as the current one.
    LRESULT DispatchToWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC m_superProc = nullptr;
    MSG m_currentMsg = {};
};
