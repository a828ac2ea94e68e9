// Plain Winsock for tests that talk to local servers: the library started once per
// process, an owner of a socket, and waiting for a socket to have something to read.
#pragma once

#include "base/AutoClose.h"

#include <winsock2.h>

#include <stdexcept>

namespace TestSupport {

// Starts Winsock for the rest of the process; later calls do nothing. Throws
// std::runtime_error when it cannot be started.
void UseWinsock();

inline bool BoolFromCloseSocket(SOCKET socket)
{
    return ::closesocket(socket) == 0;
}

using AutoCloseSocket = Cmn::AutoClose<SOCKET, BoolFromCloseSocket, INVALID_SOCKET>;

// "socket call <call> failed: <WSAGetLastError()>".
std::runtime_error SocketError(const char* call);

// Whether `socket` has something to read, or has ended, within `timeoutMs`. Throws
// SocketError when the wait itself fails.
bool WaitReadable(SOCKET socket, DWORD timeoutMs);

}  // namespace TestSupport
