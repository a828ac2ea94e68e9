// Every error report has an id of its own from the moment it is made, kept with the report
// when it waits to be sent later. It goes with every attempt as the request header
// Idempotency-Key: a server that stored the report but whose answer was lost knows the
// report sent again for the one it has.
#pragma once

#include <string>

namespace VtUI {

// A new id: a GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hex; empty when
// the system makes none (the report then goes without one, as reports did before ids).
std::string NewReportId();

// Whether `text` has the form NewReportId gives: what is read back from a report folder
// goes into a request header only then.
bool IsReportId(const std::string& text);

// "Idempotency-Key: <id>" ended by CR LF.
std::wstring BuildReportIdHeader(const std::string& reportId);

}  // namespace VtUI
