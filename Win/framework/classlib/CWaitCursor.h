// The application's wait cursor for the life of a scope: raised on construction and
// lowered on every way out, so that nested waits show it until the outermost one ends.
#pragma once

class CWinApp;

class CWaitCursor {
public:
    // Without a current application object there is no count to raise: it does nothing.
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    CWinApp* m_app;
};
