// The error dialog's options in the plug-in's option key, owned by one test that lets a
// deliverable's error dialog open: the report is not sent (SendError off), and what the
// dialog writes when it is answered goes with the test.
#pragma once

#include "PlugInOption.h"

namespace TestSupport {

class ExceptionDlgOptions {
public:
    ExceptionDlgOptions();
    ~ExceptionDlgOptions();
    ExceptionDlgOptions(const ExceptionDlgOptions&) = delete;
    ExceptionDlgOptions& operator=(const ExceptionDlgOptions&) = delete;

private:
    PlugInOption m_sendError{L"SendError", 0};
};

}  // namespace TestSupport
