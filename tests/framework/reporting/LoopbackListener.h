// A bare TCP listener on port `port` of the first free loopback address from 127.0.0.2
// up: it takes one connection, reads the first bytes the client sends and never answers;
// the connection closes with the listener.
#pragma once

#include "support/error_server/TestSockets.h"

#include <string>

class LoopbackListener {
public:
    explicit LoopbackListener(unsigned short port);

    const std::string& Address() const { return m_address; }
    // Waits for the connection's first bytes (at most `count`); empty when no client came
    // within the time limit.
    std::string FirstBytes(std::size_t count, DWORD timeLimitMs);

private:
    TestSupport::AutoCloseSocket m_socket;
    TestSupport::AutoCloseSocket m_client;
    std::string m_address;
};
