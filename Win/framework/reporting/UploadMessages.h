// The window messages between the upload worker and its progress dialog, and the
// dialog's results.
#pragma once

#include <windows.h>

namespace VtUI {

// Sent by the worker: wParam the percentage, lParam null or a wide text. A text with a
// percentage other than 100 is a failure; at 100 the upload is done and the text is the
// server's prompt. A reply of 0 tells the worker to stop.
constexpr UINT WM_UPLOAD_PROGRESS = WM_APP + 100;
// Posted by the dialog to itself: wParam the result to end with.
constexpr UINT WM_UPLOAD_END = WM_APP + 200;

// The dialog's result when the upload failed; IDOK means sent, IDCANCEL cancelled.
constexpr INT_PTR kUploadFailedResult = 101;

}  // namespace VtUI
