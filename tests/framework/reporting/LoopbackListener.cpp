#include "LoopbackListener.h"

#include <ws2tcpip.h>

#include <stdexcept>

namespace {

// Waits until `socket` can be read; false after the time limit.
bool WaitReadable(SOCKET socket, DWORD timeLimitMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval limit{static_cast<long>(timeLimitMs / 1000), static_cast<long>(timeLimitMs % 1000) * 1000};
    return ::select(0, &readable, nullptr, nullptr, &limit) == 1;
}

}  // namespace

LoopbackListener::LoopbackListener(unsigned short port)
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("WSAStartup failed");
    for (int host = 2; host < 255 && m_address.empty(); ++host) {
        const SOCKET candidate = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = ::htons(port);
        address.sin_addr.s_addr = ::htonl(0x7F000000u | static_cast<unsigned>(host));
        if (::bind(candidate, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(candidate, 1) == 0) {
            m_socket = candidate;
            m_address = "127.0.0." + std::to_string(host);
        } else {
            ::closesocket(candidate);
        }
    }
    if (m_address.empty())
        throw std::runtime_error("no loopback address has port " + std::to_string(port) + " free");
}

LoopbackListener::~LoopbackListener()
{
    if (m_client != INVALID_SOCKET)
        ::closesocket(m_client);
    if (m_socket != INVALID_SOCKET)
        ::closesocket(m_socket);
    ::WSACleanup();
}

std::string LoopbackListener::FirstBytes(std::size_t count, DWORD timeLimitMs)
{
    if (!WaitReadable(m_socket, timeLimitMs))
        return {};
    m_client = ::accept(m_socket, nullptr, nullptr);
    if (m_client == INVALID_SOCKET)
        return {};
    std::string bytes(count, '\0');
    int received = 0;
    if (WaitReadable(m_client, timeLimitMs))
        received = ::recv(m_client, &bytes[0], static_cast<int>(count), 0);
    bytes.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
    return bytes;
}
