// A user in front of the upload's progress dialog, on a thread of its own: finds the dialog
// of this process by its caption, watches its bar until told to stop, and presses Cancel
// once the bar has stood at or beyond a given position for a given time.
#pragma once

#include "support/processes/TestThread.h"

#include <windows.h>

#include <atomic>
#include <vector>

constexpr wchar_t kProgressDialogCaption[] = L"Sending Error To Corvane Limited";

// Whether `window` is the progress dialog (for telling it from message boxes).
bool IsProgressDialog(HWND window);

class ProgressDialogUser {
public:
    static constexpr int kNeverCancel = -1;

    // Throws when the watching thread cannot be started.
    explicit ProgressDialogUser(int cancelAtPosition = kNeverCancel, DWORD cancelAfterMs = 0);
    ~ProgressDialogUser();
    ProgressDialogUser(const ProgressDialogUser&) = delete;
    ProgressDialogUser& operator=(const ProgressDialogUser&) = delete;

    // Stops watching; the bar positions seen, each change once, in order.
    std::vector<int> Finish();
    bool SawDialog() const { return m_sawDialog; }
    bool PressedCancel() const { return m_pressedCancel; }

private:
    void Watch();
    void Look(HWND dialog);

    const int m_cancelAtPosition;
    const DWORD m_cancelAfterMs;
    ULONGLONG m_reachedCancelPositionAt = 0;  // 0: not yet
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sawDialog{false};
    std::atomic<bool> m_pressedCancel{false};
    std::vector<int> m_positions;
    TestSupport::TestThread m_watcher;
};
