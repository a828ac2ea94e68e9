#include "LoopbackListener.h"

#include <ws2tcpip.h>

#include <stdexcept>

LoopbackListener::LoopbackListener(unsigned short port)
{
    TestSupport::UseWinsock();
    for (int host = 2; host < 255 && m_address.empty(); ++host) {
        TestSupport::AutoCloseSocket candidate(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = ::htons(port);
        address.sin_addr.s_addr = ::htonl(0x7F000000u | static_cast<unsigned>(host));
        if (::bind(candidate.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(candidate.Get(), 1) == 0) {
            m_socket = std::move(candidate);
            m_address = "127.0.0." + std::to_string(host);
        }
    }
    if (m_address.empty())
        throw std::runtime_error("no loopback address has port " + std::to_string(port) + " free");
}

std::string LoopbackListener::FirstBytes(std::size_t count, DWORD timeLimitMs)
{
    if (!TestSupport::WaitReadable(m_socket.Get(), timeLimitMs))
        return {};
    m_client.Reset(::accept(m_socket.Get(), nullptr, nullptr));
    if (!m_client.IsValid())
        return {};
    std::string bytes(count, '\0');
    int received = 0;
    if (TestSupport::WaitReadable(m_client.Get(), timeLimitMs))
        received = ::recv(m_client.Get(), &bytes[0], static_cast<int>(count), 0);
    bytes.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
    return bytes;
}
