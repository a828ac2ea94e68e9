// Sends the reports kept after failed uploads, without asking again (the user agreed when
// the upload was first tried) and without any window: the registration helper does it at
// every logon.
#pragma once

#include "PendingReportStore.h"

namespace VtUI {

// Gives up on a report after this many logons whose send failed.
constexpr DWORD kMostFailedSends = 5;

// One look at each store's folder (the user's, and the one Internet Explorer's
// AppContainer tabs keep); only for those that are there, the store is tended and its
// reports sent on a worker thread while this one waits. Never throws.
void SendPendingReports();

// The work itself, on the calling thread: with sending later off, empties the store;
// otherwise removes what dead writers left, trims the store to the limits, and sends the
// reports oldest first. A report the server took (200 to 399) or refused for good (400 to
// 499), and one that cannot be read, is removed; at any other failure the report counts a
// failed send (and goes after kMostFailedSends) and sending stops until the next logon.
// A report another process owns is left to it. Throws when a failed send cannot be counted.
// A damaged report (PendingReportFolder.h) is never sent: removed like an unreadable one,
// except that a folder holding a link, or being one, stays as it is.
void SendPendingReportsNow(const PendingReportStore& store);

}  // namespace VtUI
