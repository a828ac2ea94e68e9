/*
 * Pairs BeginWaitCursor with EndWaitCursor on the application remembered at construction.
 */
#include "CWaitCursor.h"

#include "CWinApp.h"

CWaitCursor::CWaitCursor() : m_app(CWinApp::GetCurrent())
{
    if (m_app)
        m_app->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    if (m_app)
        m_app->EndWaitCursor();
}
