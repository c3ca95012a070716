#pragma once

// A loopback port that takes connections and never says a word: a server that hangs. Tests use it for
// time-outs and cancellation.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

class SilentListener {
public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_socket, 8) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        for (int connection : m_connections)
            ::close(connection);
        ::close(m_socket);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }
    // Takes the next connection; false when none came within `milliseconds`.
    bool accept(int milliseconds = 10000)
    {
        pollfd ready { m_socket, POLLIN, 0 };
        if (::poll(&ready, 1, milliseconds) != 1)
            return false;
        int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return false;
        m_connections.push_back(connection);
        return true;
    }

private:
    int m_socket { -1 };
    int m_port { 0 };
    std::vector<int> m_connections;
};

}
