// What the error dialog's tests and their child program share.
#pragma once

// The child's application name: the error dialog's caption and the start of its prompt.
// Not plain ASCII, so that a narrowing on the way shows.
constexpr wchar_t kExceptionDlgChildAppName[] = L"Dialog Child \u00c9";
