// Sends the reports kept after failed uploads, without asking again (the user agreed when
// the upload was first tried) and without any window: the registration helper does it at
// every logon.
#pragma once

#include "PendingReportStore.h"

namespace VtUI {

// Gives up on a report after this many logons whose send failed.
constexpr DWORD kMostFailedSends = 5;

// How long the sending at one logon may take in all.
constexpr DWORD kLogonSendingTimeLimitMs = 60000;

// One look at each store's folder (the user's, and the one Internet Explorer's
// AppContainer tabs keep); only for those that are there, the store is tended and its
// reports sent on a worker thread while this one waits, at most `timeLimitMs` for all of
// them. True when the sending is over. False when the time limit passed while the worker
// was still inside a network call: the report it sends stays kept, and the caller should
// end the process at once (ExitProcess), since the worker would go on using what the
// process's ending destroys. Never throws.
[[nodiscard]] bool SendPendingReportsAtLogon(DWORD timeLimitMs = kLogonSendingTimeLimitMs);

// The work itself, on the calling thread: with sending later off, empties the store;
// otherwise removes what dead writers left, trims the store to the limits, and sends the
// reports oldest first, each with its id (one kept before ids gets one). A report the
// server took (2xx) or refused for good (4xx), and one that cannot be read, is removed; at
// any other failure (a redirect among them) the report counts a failed send (and goes after
// kMostFailedSends) and sending stops until the next logon. Past `deadline` (a tick count)
// no report is begun, and one whose body is still going out fails. A report another
// process owns is left to it. A report whose try cannot be counted is sent all the same. A damaged
// report (PendingReportFolder.h) is never sent: removed like an unreadable one, except
// that a folder holding a link, or being one, stays as it is.
void SendStoreReportsOnThisThread(const PendingReportStore& store, ULONGLONG deadline = MAXULONGLONG);

}  // namespace VtUI
