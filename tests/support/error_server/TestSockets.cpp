#include "TestSockets.h"

#include <string>

namespace TestSupport {

namespace {

// Never cleaned up: sockets may be in use until the process ends.
class WinsockUse {
public:
    WinsockUse()
    {
        WSADATA data = {};
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("WSAStartup failed");
    }
};

}  // namespace

void UseWinsock()
{
    static const WinsockUse winsock;
}

std::runtime_error SocketError(const char* call)
{
    return std::runtime_error(std::string("socket call ") + call + " failed: " + std::to_string(::WSAGetLastError()));
}

bool WaitReadable(SOCKET socket, DWORD timeoutMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval timeout = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &timeout);
    if (ready == SOCKET_ERROR)
        throw SocketError("select");
    return ready == 1;
}

}  // namespace TestSupport
