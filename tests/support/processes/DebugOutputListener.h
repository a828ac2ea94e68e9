// Collects what the process writes to the debugger output while the listener lives.
// OutputDebugString announces its text by raising a print exception that a debugger
// would consume; a vectored handler takes the debugger's place here.
#pragma once

#include <string>
#include <vector>

namespace TestSupport {

class DebugOutputListener {
public:
    DebugOutputListener();
    ~DebugOutputListener();

    DebugOutputListener(const DebugOutputListener&) = delete;
    DebugOutputListener& operator=(const DebugOutputListener&) = delete;

    // Every text written so far, in order.
    std::vector<std::wstring> Texts() const;

private:
    void* m_handler;
};

}  // namespace TestSupport
